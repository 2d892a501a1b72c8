// quantomat: every report from a person's own figures, rendered or served.
#include "quantomat/commands.h"

int main(int argc, char** argv) {
  // Drawing and serving are run by the helpers.
  return quantomat::program::run_quantomat(argc, argv, {});
}
