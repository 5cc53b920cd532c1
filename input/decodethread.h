// Decoding on a thread of its own, a few blocks ahead of the reader.
#pragma once

#include <memory>

#include "decoder.h"
#include "source.h"

namespace input {

// A source that decodes through `dec`, taken from it, on a thread of its
// own; nullptr, `dec` left as it was, when no thread can be started.
std::unique_ptr<Source> threadedsource(Kind kind, unsigned long long rawsize, std::unique_ptr<Decoder>& dec);

}  // namespace input
