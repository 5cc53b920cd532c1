// gzip through zlib, the reference that the fuzz targets hold the input
// library's gzip decoding to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <zlib.h>

#include "input.h"

namespace fuzz {

// `text` as one gzip member, by zlib at its default level.
inline std::string gzip(const std::uint8_t* text, std::size_t size) {
  z_stream z{};
  require(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
  std::string out(deflateBound(&z, size) + 32, '\0');
  z.next_in = const_cast<Bytef*>(text);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  require(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// gzip members one after another through zlib, as the input library takes
// them: the bytes after a member must be another, or zero bytes to the end,
// which gzip itself passes over.  Appends the text to
// `text`, stopping once it holds `textmax` bytes or more.  False for data
// zlib rejects, data cut short, and a text stopped at `textmax`.
inline bool zlibgzip(const std::uint8_t* data, std::size_t size, std::string& text,
                     std::size_t textmax = ~std::size_t{0}) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  char buf[65536];
  bool ok = false;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    const int r = inflate(&z, Z_NO_FLUSH);
    text.append(buf, sizeof buf - z.avail_out);
    if (text.size() >= textmax) break;
    if (r == Z_STREAM_END) {
      const Bytef* rest = z.next_in;
      if (std::all_of(rest, rest + z.avail_in, [](Bytef b) { return b == 0; })) {
        ok = true;
        break;
      }
      if (inflateReset(&z) != Z_OK) break;
    } else if (r != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) {
      break;  // rejected, or cut short
    }
  }
  inflateEnd(&z);
  return ok;
}

}  // namespace fuzz
