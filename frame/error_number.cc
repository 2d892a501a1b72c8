/*
 * Maps errno values to the report's error numbers and spells those as three digits. The table is
 * searched from the top and the first row that fits the value and the device wins; a value without
 * such a row becomes error_number::other.
 */
#include "frame/error_number.h"

#include <cerrno>

namespace quantomat {

namespace {

struct error_row {
  int errno_value;
  // When true, the row is skipped for any device but the printer.
  bool printer_only;
  error_number number;
};

// EWOULDBLOCK is the answer of a lock that another process holds.
constexpr error_row kErrorTable[] = {
    {EMFILE, false, error_number::too_many_open_files},
    {ENFILE, false, error_number::too_many_open_files},
    {EROFS, false, error_number::write_protected},
    {ENOENT, true, error_number::device_not_ready},
    {ENXIO, true, error_number::device_not_ready},
    {ENODEV, true, error_number::device_not_ready},
    {EIO, true, error_number::device_not_ready},
    {EBUSY, true, error_number::device_not_ready},
    {EPIPE, true, error_number::device_not_ready},
    {EACCES, false, error_number::access_denied},
    {EPERM, false, error_number::access_denied},
    {EISDIR, false, error_number::access_denied},
    {EWOULDBLOCK, false, error_number::access_denied},
    {ENOSPC, false, error_number::disk_full},
    {EDQUOT, false, error_number::disk_full},
    {EFBIG, false, error_number::disk_full},
};

}  // namespace

error_number error_number_of(int errno_value, device where) {
  for (const error_row& row : kErrorTable) {
    // A skipped row does not stop the search: EIO on the report file passes its printer row, finds
    // no other and ends as 099.
    if (row.errno_value == errno_value && (!row.printer_only || where == device::printer)) {
      return row.number;
    }
  }
  return error_number::other;
}

// The enumerator's value is the printed number. Leading zeros stay, so 7 gives 0, 0, 7 and prints
// "007".
fixed_text<3> three_digits(error_number number) {
  const int n = static_cast<int>(number);
  fixed_text<3> digits;
  digits.push_back(static_cast<char>('0' + n / 100 % 10));
  digits.push_back(static_cast<char>('0' + n / 10 % 10));
  digits.push_back(static_cast<char>('0' + n % 10));
  return digits;
}

}  // namespace quantomat
