#include "sim/common/SimJsonPrint.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace simcommon {

namespace {

// The document in the JSON library's pretty form with an indent of two,
// byte for byte, built in a fixed buffer and handed on a block at a time. A
// host's state is saved whole at the end of every run that changed anything
// (a driver event mask is enough), and the library's printer, which decodes
// every string as UTF-8 and goes through a stream a few bytes at a time, cost
// more than the run's own requests on a large host. A fixed buffer, not one
// string: printed whole first, the state would cost the process several times
// its size at the very end of the run.
class PrettyWriter {
public:
    explicit PrettyWriter(const JsonSink& sink) : sink_(sink) {}

    void document(const Json& doc) {
        value(doc, 0);
        put('\n');
        flush();
    }

private:
    static constexpr size_t kIndentStep = 2;

    void flush() {
        if (used_ != 0)
            sink_(buf_, used_);
        used_ = 0;
    }
    void put(char c) {
        if (used_ == sizeof buf_)
            flush();
        buf_[used_++] = c;
    }
    void put(const char* p, size_t n) {
        if (n > sizeof buf_ - used_) {
            flush();
            if (n > sizeof buf_) {
                sink_(p, n);
                return;
            }
        }
        std::memcpy(buf_ + used_, p, n);
        used_ += n;
    }
    void indent(size_t n) {
        static const char kSpaces[64] = "                                                               ";
        while (n != 0) {
            const size_t step = std::min(n, sizeof kSpaces - 1);
            put(kSpaces, step);
            n -= step;
        }
    }

    // An object's members or an array's items, each on a line of its own a
    // step further in than the container and written by `one`; an empty
    // container is its two brackets.
    template <typename Items, typename One>
    void container(const Items& items, char open, char close, size_t at, One one) {
        put(open);
        if (items.empty()) {
            put(close);
            return;
        }
        put('\n');
        bool first = true;
        for (const auto& item : items) {
            if (!first)
                put(",\n", 2);
            first = false;
            indent(at + kIndentStep);
            one(item);
        }
        put('\n');
        indent(at);
        put(close);
    }

    void value(const Json& v, size_t at) {
        switch (v.type()) {
            case Json::value_t::object:
                container(v.get_ref<const Json::object_t&>(), '{', '}', at, [&](const auto& member) {
                    quoted(member.first);
                    put(": ", 2);
                    value(member.second, at + kIndentStep);
                });
                return;
            case Json::value_t::array:
                container(v.get_ref<const Json::array_t&>(), '[', ']', at,
                          [&](const Json& item) { value(item, at + kIndentStep); });
                return;
            case Json::value_t::string:
                quoted(v.get_ref<const Json::string_t&>());
                return;
            case Json::value_t::boolean:
                if (v.get<bool>())
                    put("true", 4);
                else
                    put("false", 5);
                return;
            case Json::value_t::null:
                put("null", 4);
                return;
            case Json::value_t::number_unsigned:
                number(v.get<std::uint64_t>(), false);
                return;
            case Json::value_t::number_integer: {
                const std::int64_t n = v.get<std::int64_t>();
                number(n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n), n < 0);
                return;
            }
            default: {
                // Floats and the rest are rare: the library's own text.
                const std::string text = v.dump();
                put(text.data(), text.size());
                return;
            }
        }
    }

    void number(std::uint64_t n, bool negative) {
        char text[24];
        char* end = text + sizeof text;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (negative)
            *--p = '-';
        put(p, static_cast<size_t>(end - p));
    }

    // The library's escapes without its ASCII-only option: the two-letter
    // ones, other control characters as \u00xx, every other character as it
    // is. A text that is not UTF-8 is refused as the library refuses it.
    void quoted(const std::string& text) {
        put('"');
        const char* p = text.data();
        const size_t n = text.size();
        size_t plain = 0;  // start of the run not yet written
        bool ascii = true;
        for (size_t i = 0; i < n; ++i) {
            // Eight plain characters at a time: most of a state's text is
            // page images in hexadecimal.
            while (n - i >= sizeof(std::uint64_t) && plainWord(p + i))
                i += sizeof(std::uint64_t);
            if (i == n)
                break;
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c >= 0x80) {
                ascii = false;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            put(p + plain, i - plain);
            plain = i + 1;
            switch (c) {
                case '"': put("\\\"", 2); break;
                case '\\': put("\\\\", 2); break;
                case '\b': put("\\b", 2); break;
                case '\f': put("\\f", 2); break;
                case '\n': put("\\n", 2); break;
                case '\r': put("\\r", 2); break;
                case '\t': put("\\t", 2); break;
                default: {
                    static const char kHex[] = "0123456789abcdef";
                    const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                    put(u, sizeof u);
                }
            }
        }
        if (!ascii && !wellFormedUtf8(text))
            (void)Json(text).dump();  // throws the library's error for it
        put(p + plain, n - plain);
        put('"');
    }

    // No byte below 0x20 or from 0x80, no quote and no backslash.
    static bool plainWord(const char* at) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
        const std::uint64_t below = (w - kOnes * 0x20) & ~w & kHigh;
        return ((w & kHigh) | below | zeroByte(w ^ (kOnes * '"')) | zeroByte(w ^ (kOnes * '\\'))) == 0;
    }

    static bool wellFormedUtf8(const std::string& text) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* end = p + text.size();
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                continue;
            }
            size_t extra = 0;
            std::uint32_t cp = 0;
            std::uint32_t least = 0;
            if (c >= 0xC2 && c <= 0xDF) {
                extra = 1, cp = c & 0x1F, least = 0x80;
            } else if (c >= 0xE0 && c <= 0xEF) {
                extra = 2, cp = c & 0x0F, least = 0x800;
            } else if (c >= 0xF0 && c <= 0xF4) {
                extra = 3, cp = c & 0x07, least = 0x10000;
            } else {
                return false;
            }
            if (static_cast<size_t>(end - p) <= extra)
                return false;
            for (size_t k = 1; k <= extra; ++k) {
                if ((p[k] & 0xC0) != 0x80)
                    return false;
                cp = cp << 6 | (p[k] & 0x3F);
            }
            if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            p += extra + 1;
        }
        return true;
    }

    const JsonSink& sink_;
    char buf_[65536];
    size_t used_ = 0;
};

}  // namespace

void printJson(const Json& doc, const JsonSink& sink) {
    // The buffer is too large for a thread's stack.
    auto writer = std::make_unique<PrettyWriter>(sink);
    writer->document(doc);
}

}  // namespace simcommon
