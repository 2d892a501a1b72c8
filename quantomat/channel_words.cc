/*
 * Turns a failure of the report file, its journal or the printer into one line for the user. The
 * mode decides between the file's words and the printer's. Both go by the error number first and
 * look into the target's failure record only where that number is too coarse; a refused access to
 * the report file is split further by the object that failed and then by its errno. Nothing is
 * kept between calls, but the current folder and the environment are read at the time of the call,
 * so the text shows them as they are then.
 */
#include "quantomat/channel_words.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "frame/journal.h"
#include "frame/outside_text.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

namespace quantomat::program {

namespace {

using language::text;

constexpr std::string_view kReportFile = "QUANTOMA.TXT";

// The current folder as a message shows it.
std::string current_folder() {
  // The overload with an error code does not throw. If the folder cannot be determined, for
  // instance because it was removed, paths in the message start with "." instead.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : escaped(folder.string());
}

using object = target_failure::object;

// The journal the failure names, as a message shows it.
std::string journal_path(const std::string& folder, const target_failure& failure) {
  // No name means kJournalName in the current folder, a relative name is put behind the folder,
  // and an absolute one stands alone. The folder arrives escaped from current_folder, so only the
  // journal's part is escaped here.
  return failure.journal.empty() || failure.journal.front() != '/'
             ? folder + "/" + escaped(failure.journal.empty() ? std::string(kJournalName) : failure.journal)
             : escaped(failure.journal);
}

// A journal that an attribute keeps from being made or removed.
std::string journal_forbidden(const std::string& journal, const target_failure& failure) {
  // Whatever is not immutable is worded as append-only, so the caller must have ruled out
  // attribute::none.
  const bool immutable = failure.forbidding == target_failure::attribute::immutable;
  const text attribute(immutable ? phrases::attribute_immutable : phrases::attribute_append_only);
  // The letters by which chattr and lsattr know the two attributes.
  const std::string letter = immutable ? "i" : "a";
  if (!failure.forbidden_in_folder) return say(text(phrases::journal_attribute, journal, attribute, letter));
  // journal_path always puts a slash in, so rfind finds one. "/data/j" gives the folder "/data";
  // for "/j" the slash is at 0 and the part before it would be empty, hence the "/".
  const std::size_t slash = journal.rfind('/');
  const std::string folder = slash == 0 ? "/" : journal.substr(0, slash);
  return say(text(phrases::journal_folder_attribute, folder, attribute, letter, journal));
}

// Why the report file or its journal could not be taken, as the target saw
// it.
std::string why_access_denied(const std::string& folder, const target_failure& failure) {
  const std::string file = folder + "/" + std::string(kReportFile);
  const std::string journal = journal_path(folder, failure);
  // Shared by the four cases in which a journal was found but is not accepted as one.
  const text not_believed(phrases::journal_not_believed);
  switch (failure.what) {
    case object::lock: return say(text(phrases::locked, file));
    case object::folder: return say(text(phrases::no_permission_create, file));
    case object::link:
      // The errno tells which rule the link broke, so its meaning depends on the object: ELOOP is
      // a link to another link here, but a journal that is itself a link below.
      switch (failure.error) {
        case EACCES: return say(text(phrases::foreign_link, file));
        case ENOENT: return say(text(phrases::dangling_link, file));
        case ELOOP: return say(text(phrases::link_to_link, file));
        case EPERM: return say(text(phrases::link_journal_unsafe, file));
        default: return say(text(phrases::link_to_other, file));
      }
    case object::journal:
      switch (failure.error) {
        case ELOOP: return say(text(phrases::journal_link, journal, not_believed));
        case ENXIO: return say(text(phrases::journal_not_regular, journal, not_believed));
        case EMLINK: return say(text(phrases::journal_second_name, journal, not_believed));
        case EPERM:
          // EPERM has two causes. The attribute is asked first, since otherwise it would be
          // reported as a foreign journal.
          if (failure.forbidding != target_failure::attribute::none) {
            return journal_forbidden(journal, failure);
          }
          return say(text(phrases::journal_foreign, journal, std::string(kReportFile), not_believed));
        default: return say(text(phrases::journal_no_permission, journal));
      }
    case object::report_file:
      if (failure.error == EISDIR) return say(text(phrases::report_file_folder, file));
      if (failure.error == ENXIO) return say(text(phrases::report_file_not_regular, file));
      if (failure.error == EMLINK) return say(text(phrases::report_file_second_name, file));
      // Any other errno gets the general words about permission after the switch.
      break;
    case object::none:
    case object::printer:
      break;
  }
  return say(text(phrases::report_file_no_permission, file));
}

std::string report_file_words(error_number error, const target_failure& failure) {
  const std::string folder = current_folder();
  const std::string file = folder + "/" + std::string(kReportFile);
  switch (error) {
    case error_number::disk_full: return say(text(phrases::disk_full, file));
    case error_number::too_many_open_files: return say(text(phrases::too_many_files, file));
    // Names the folder, not the file, unlike the other cases here.
    case error_number::write_protected: return say(text(phrases::read_only, folder));
    case error_number::access_denied:
      return why_access_denied(folder, failure);
    case error_number::device_not_ready:
      break;
    case error_number::other:
      // Asked before the cut-back: without a failed object there is no errno to explain.
      if (failure.what == object::none) {
        // The file never failed: the module ran out of memory.
        return say(text(phrases::out_of_memory_report_file, file));
      }
      // Two things went wrong, the write and then taking the written part back out. The message
      // gives both causes and names the journal.
      if (failure.cut_back_error != 0) {
        return say(text(phrases::cut_back_failed, file, cause_of(failure.error),
                        cause_of(failure.cut_back_error), journal_path(folder, failure)));
      }
      break;
  }
  return say(text(phrases::write_failed, file));
}

std::string printer_words(error_number error, const target_failure& failure) {
  const char* variable = std::getenv("QUANTOMAT_LPT1");
  // A variable that is set but empty counts as not set, so the message speaks of the default
  // printer.
  const bool from_variable = variable != nullptr && *variable != '\0';
  const text printer(from_variable ? phrases::printer_from_variable : phrases::printer_default,
                     escaped(printer_path()));
  const text choose(phrases::choose_printer);
  switch (error) {
    case error_number::device_not_ready:
      return say(text(phrases::printer_not_ready, printer, choose));
    case error_number::access_denied:
      // A folder in the printer's place also arrives as access_denied; only the errno tells it
      // from a lack of permission.
      if (failure.what == object::printer && failure.error == EISDIR) {
        return say(text(phrases::printer_folder, printer, choose));
      }
      return say(text(phrases::printer_no_permission, printer, choose));
    case error_number::disk_full: return say(text(phrases::printer_full, printer, choose));
    case error_number::too_many_open_files: return say(text(phrases::printer_files, printer));
    case error_number::write_protected:
      return say(text(phrases::printer_read_only, printer, choose));
    case error_number::other:
      // As with the report file, no failed object means that memory ran out, not that the printer
      // failed.
      if (failure.what == object::none) {
        return say(text(phrases::out_of_memory_printer, printer));
      }
      break;
  }
  return say(text(phrases::printer_failed, printer));
}

}  // namespace

std::string channel_failure_words(error_number error, report_mode mode,
                                  const target_failure& failure) {
  return mode == report_mode::report_file ? report_file_words(error, failure)
                                          : printer_words(error, failure);
}

}  // namespace quantomat::program
