/*
 * Decompresses Brotli data and looks it up in a table kept sorted by key. The constructor
 * establishes the order and drops repeated keys, find relies on that order for its binary search,
 * and get chains find and brotli_decompress, turning either failure into an asset_error. The table
 * holds views only, so the keys and compressed bytes must outlive it.
 */
#include "manifest/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace ormel::manifest {
namespace {

constexpr std::size_t block_size = 4096;

struct decoder_deleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, support::error> brotli_decompress(std::span<const std::uint8_t> compressed) {
    const std::unique_ptr<BrotliDecoderState, decoder_deleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::unexpected(support::error{"cannot create a Brotli decoder"});
    }
    std::vector<std::uint8_t> output;
    output.reserve(compressed.size());
    std::uint8_t block[block_size];
    std::size_t offset = 0;
    // Each pass offers at most one block and advances by what the decoder took: 10,000 bytes go in
    // as 4,096, 4,096 and 1,808. Empty input makes the decoder ask for more, which ends in the
    // truncation error.
    for (;;) {
        const std::size_t chunk = std::min(block_size, compressed.size() - offset);
        const std::uint8_t* next_in = compressed.data() + offset;
        std::size_t available_in = chunk;
        BrotliDecoderResult result;
        // One input block can expand to more than one output block, so output is drained before
        // new input is offered; next_in and available_in keep their position between turns.
        do {
            std::uint8_t* next_out = block;
            std::size_t available_out = sizeof block;
            result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out,
                                                   nullptr);
            output.insert(output.end(), block, next_out);
        } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        offset += chunk - available_in;
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // A stream can end before the input does; the leftover bytes make the whole result an
            // error.
            if (offset != compressed.size()) {
                return std::unexpected(support::error{"Brotli data is followed by extra bytes"});
            }
            return output;
        }
        if (result == BROTLI_DECODER_RESULT_ERROR) {
            return std::unexpected(support::error{std::string("invalid Brotli data: ") +
                                                  BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))});
        }
        // The decoder wants more input.
        if (offset == compressed.size()) {
            return std::unexpected(support::error{"Brotli data ends too early"});
        }
    }
}

asset_table::asset_table(std::span<const asset_entry> entries) {
    m_entries.reserve(entries.size());
    for (const auto& entry : entries) {
        // Finds the first key not less than this one: the place where a duplicate would sit, and
        // where a new key must go to keep the order.
        const auto at = std::ranges::lower_bound(m_entries, entry.key, {}, &asset_entry::key);
        if (at == m_entries.end() || at->key != entry.key) {
            m_entries.insert(at, entry);
        }
    }
}

const asset_entry* asset_table::find(std::string_view key) const {
    const auto found = std::ranges::lower_bound(m_entries, key, {}, &asset_entry::key);
    // For an absent key the search lands on the next greater one, hence the equality test.
    return (found != m_entries.end() && found->key == key) ? &*found : nullptr;
}

std::expected<std::vector<std::uint8_t>, asset_error> asset_table::get(std::string_view key) const {
    const asset_entry* entry = find(key);
    if (entry == nullptr) {
        return std::unexpected(asset_error{asset_error::kind::not_found, "asset not found: " + std::string(key)});
    }
    auto bytes = brotli_decompress(entry->compressed);
    if (!bytes) {
        return std::unexpected(asset_error{
            asset_error::kind::corrupt, "asset " + std::string(key) + " cannot be read: " + bytes.error().description});
    }
    return std::move(*bytes);
}

std::span<const csp_hash> asset_table::csp_hashes(std::string_view) const { return {}; }

}  // namespace ormel::manifest
