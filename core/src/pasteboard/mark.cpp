/*
 * Makes and checks the keyed hash by which the engine recognises its own clipboard content. A key
 * is drawn at random or parsed from its text form; the content is hashed under it with libsodium's
 * generic hash, and a check computes the hash anew and compares the texts.
 */
#include "pasteboard/mark.hpp"

#include <cstdlib>
#include <variant>

#include <sodium.h>

namespace tavrin {

namespace {

// Each byte takes two hexadecimal digits, so a 32-character mark holds a 16-byte hash, the
// shortest libsodium offers here.
constexpr std::size_t mark_hash_bytes = mark_text_bytes / 2;

// Fails only on a system without a random source, where nothing else of the engine could work either.
void init_sodium() {
    if (sodium_init() < 0) std::abort();
}

std::string hex_of(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a terminating 0, hence the extra character, removed again below.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

}  // namespace

MarkKey new_mark_key() {
    init_sodium();
    MarkKey key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    return key;
}

std::string mark_key_text(const MarkKey& key) { return hex_of(key.bytes.data(), key.bytes.size()); }

std::optional<MarkKey> parse_mark_key(std::string_view text) {
    MarkKey key;
    if (text.size() != key.bytes.size() * 2) return std::nullopt;
    for (char c : text) {
        // sodium_hex2bin would accept upper-case digits too; refusing them here leaves each key
        // exactly one text form.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    std::size_t length = 0;
    if (sodium_hex2bin(key.bytes.data(), key.bytes.size(), text.data(), text.size(), nullptr, &length, nullptr) != 0 ||
        length != key.bytes.size())
        return std::nullopt;
    return key;
}

std::string mark_for(const MarkKey& key, const ClipContent& content) {
    init_sodium();
    crypto_generichash_state state;
    crypto_generichash_init(&state, key.bytes.data(), key.bytes.size(), mark_hash_bytes);
    // The kind first: a text and a picture of the same bytes are different content.
    const auto* text = std::get_if<ClipText>(&content);
    const unsigned char kind = text != nullptr ? 't' : 'p';
    const std::string& bytes = text != nullptr ? text->text : std::get<ClipImage>(content).png;
    crypto_generichash_update(&state, &kind, 1);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    unsigned char hash[mark_hash_bytes];
    crypto_generichash_final(&state, hash, sizeof hash);
    return hex_of(hash, sizeof hash);
}

// The length is compared first, so a mark that can't match costs no hashing.
bool is_own_mark(const MarkKey& key, const ClipContent& content, std::string_view mark) {
    return mark.size() == mark_text_bytes && mark == mark_for(key, content);
}

}  // namespace tavrin
