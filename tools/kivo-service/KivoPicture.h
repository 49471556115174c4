// The verification picture: a small black-and-white PNG that shows the code in large digits, so a
// person at the client can read it; the variant sprinkles different noise on each new picture.
#pragma once

#include "KivoWire.h"

#include <string>

namespace kivo {

Bytes VerifyPicturePng(const std::string& strDigits, uint32_t nVariant);

} // namespace kivo
