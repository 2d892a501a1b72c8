/*
 * Fixes one language for the run and puts phrases, texts and system errors into words, with say
 * and heapless both asking spoken so that their output agrees.
 */
#include "quantomat/speech.h"

#include <cerrno>
#include <cstring>

#include "quantomat/phrases.h"

namespace quantomat::program {

language::spoken spoken() {
  // Initialized on the first call only, also when threads race for it; a later change of the
  // environment has no effect.
  static const language::spoken chosen = language::from_environment();
  return chosen;
}

std::string say(const language::text& t) { return t.in(spoken()); }

std::string_view heapless(const language::phrase& p) {
  // Any value but english gives the German words.
  return spoken() == language::spoken::english ? p.english : p.german;
}

language::text cause_of(int error) {
  namespace say = phrases;
  switch (error) {
    case EACCES: return language::text(say::errno_access);
    case ENOENT: return language::text(say::errno_no_entry);
    case EISDIR: return language::text(say::errno_is_folder);
    case ENOTDIR: return language::text(say::errno_not_folder);
    case ENOSPC: return language::text(say::errno_no_space);
    case EROFS: return language::text(say::errno_read_only);
    case ELOOP: return language::text(say::errno_loop);
    case ENAMETOOLONG: return language::text(say::errno_too_long);
    case EPIPE: return language::text(say::errno_pipe);
    case EIO: return language::text(say::errno_io);
    case EPERM: return language::text(say::errno_not_permitted);
    case EBUSY: return language::text(say::errno_busy);
    case EFBIG: return language::text(say::errno_file_too_big);
    case ENXIO: return language::text(say::errno_no_device);
    case EDQUOT: return language::text(say::errno_quota);
    case EINTR: return language::text(say::errno_interrupted);
    case ECANCELED: return language::text(say::errno_canceled);
    default: break;
  }
  // strerror may reuse its buffer on the next call, so its words are copied at once; they follow
  // the C locale, not spoken.
  return language::text(say::errno_other, std::string(std::strerror(error)));
}

}  // namespace quantomat::program
