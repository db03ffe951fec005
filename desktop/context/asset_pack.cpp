#include "desktop/context/asset_pack.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace tarvik::context {

std::string brotli_compress(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    size_t out_size = out.size();
    BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const uint8_t*>(bytes.data()), &out_size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(out_size);
    return out;
}

Result<std::string> brotli_decompress(std::string_view compressed, size_t size) {
    std::string out(size, '\0');
    size_t out_size = size;
    const auto result =
        BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                &out_size, reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != size) {
        return std::unexpected("an embedded asset does not decompress");
    }
    return out;
}

}  // namespace tarvik::context
