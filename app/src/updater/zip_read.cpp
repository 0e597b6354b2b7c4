/*
 * Returns the damaged-zip error for any input, without reading it.
 */
#include "updater/download_check.hpp"

namespace tavrin {

Result<std::string, UpdateError> unpack_program(std::string_view) { return err(zip_damaged_error_text()); }

}  // namespace tavrin
