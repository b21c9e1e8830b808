/*
 * Plain loops over caller buffers do most of the 8-bit and 16-bit text work here, and the
 * functions that return new strings take their memory from the host through stdPlatform_pHS. The
 * wide formatter splits each conversion into a Spec, sends strings and characters to WideOut
 * itself, and leaves numbers to snprintf by way of a rebuilt narrow format. The format checks use
 * the same parser, so they judge a format as the wide formatter would read it. Number reading
 * first tries a quick reader that either gives a result or declines; on declining, the public
 * functions start again from the original text with the C library.
 */
#include "General/stdString.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "General/stdPlatform.h"

// The len + 1 covers the terminator, so one memcpy moves the whole string. A failed allocation
// gives null; the text itself must not be null, because strlen reads it first.
char* stdString_Duplicate(const char* text) {
    size_t len = strlen(text);
    auto* copy = static_cast<char*>(stdPlatform_pHS->memAlloc(len + 1));
    if (copy) memcpy(copy, text, len + 1);
    return copy;
}

// The result is vsnprintf's own: the length the whole text would have had, or a negative value on
// failure. With size 4 and the text "abcdef" the buffer holds "abc" and the result is 6, whereas
// stdString_WideFormatV would give 3.
int stdString_Format(char* buffer, int size, const char* format, ...) {
    if (size < 1) return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, (size_t)size, format, args);
    va_end(args);
    buffer[size - 1] = 0;
    return n;
}

void stdString_ToLower(char* text) {
    // tolower is defined only for EOF and the values of an unsigned char, so a byte above 127 must
    // not reach it as a negative char.
    for (; *text; ++text) *text = (char)tolower((unsigned char)*text);
}

// With the delimiters ", " the text "a, b" gives "a" and a pointer to the comma; passing that back
// skips the comma and the space, then gives "b" and null. Runs of delimiters count as one, so
// empty fields are not reported.
const char* stdString_GetToken(const char* text, char* buffer, int size, const char* delimiters) {
    // Emptied before the null test, so a caller that passes on the null from the last token finds
    // an empty string and not the old one.
    if (buffer && size > 0) buffer[0] = 0;
    if (!text) return nullptr;
    const char* p = text + strspn(text, delimiters);
    size_t len = strcspn(p, delimiters);
    if (buffer && size > 0) {
        size_t n = len < (size_t)(size - 1) ? len : (size_t)(size - 1);
        memcpy(buffer, p, n);
        buffer[n] = 0;
    }
    // The position is taken from the full token length, not from the cut copy, so the rest of an
    // overlong token is not mistaken for the next one.
    return p[len] ? p + len : nullptr;
}

// Null input gives null, so calls can be chained on the returned position without a test in
// between. There is no escape character: a quote after a backslash still ends the text.
const char* stdString_GetQuoted(const char* text, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!text) return nullptr;
    const char* open = strchr(text, '"');
    if (!open) return nullptr;
    const char* close = strchr(open + 1, '"');
    if (!close) return nullptr;
    if (buffer && size > 0) {
        size_t len = (size_t)(close - open - 1);
        size_t n = len < (size_t)(size - 1) ? len : (size_t)(size - 1);
        memcpy(buffer, open + 1, n);
        buffer[n] = 0;
    }
    return close + 1;
}

int stdString_CharToWide(char16_t* out, const char* text, int size) {
    if (size < 1) return 0;
    int n = 0;
    // Going through unsigned char matters where char is signed: byte 0xE9 would otherwise widen to
    // 0xFFE9 and not to 0x00E9.
    for (; n < size - 1 && text[n]; ++n) out[n] = (char16_t)(unsigned char)text[n];
    out[n] = 0;
    return n;
}

int stdString_WideToChar(char* out, const char16_t* text, int size) {
    if (size < 1) return 0;
    int n = 0;
    for (; n < size - 1 && text[n]; ++n)
        out[n] = text[n] > 255 ? '?' : (char)(unsigned char)text[n];
    out[n] = 0;
    return n;
}

int stdString_WideLength(const char16_t* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

char16_t* stdString_NewWideFromChar(const char* text) {
    int len = (int)strlen(text);
    auto* out =
        static_cast<char16_t*>(stdPlatform_pHS->memAlloc(sizeof(char16_t) * (size_t)(len + 1)));
    // The size passed counts the terminator, so the bounded copy takes all len characters and cuts
    // nothing.
    if (out) stdString_CharToWide(out, text, len + 1);
    return out;
}

char* stdString_NewCharFromWide(const char16_t* text) {
    int len = stdString_WideLength(text);
    auto* out = static_cast<char*>(stdPlatform_pHS->memAlloc((size_t)len + 1));
    if (out) stdString_WideToChar(out, text, len + 1);
    return out;
}

char16_t* stdString_WideCopy(char16_t* out, int size, const char16_t* text) {
    if (size < 1) return out;
    int n = 0;
    for (; n < size - 1 && text[n]; ++n) out[n] = text[n];
    out[n] = 0;
    return out;
}

// Orders by the plain value of the 16-bit units, so case matters. A prefix sorts first because its
// terminator is the smaller unit. Testing for a difference before testing for the end keeps both
// pointers from running past the shorter text.
int stdString_WideCompare(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

void stdString_WideDelete(char16_t* text, int position, int count) {
    if (!text || position < 0 || count <= 0) return;
    int len = stdString_WideLength(text);
    if (position >= len) return;
    // Comparing with len - position avoids the sum position + count, which could overflow for a
    // huge count.
    if (count > len - position) count = len - position;
    // The extra unit carries the terminator along. Deleting 3 at position 2 of "abcdef" moves 6 -
    // 2 - 3 + 1 = 2 units, "f" and the terminator, and leaves "abf".
    memmove(text + position, text + position + count,
            sizeof(char16_t) * (size_t)(len - position - count + 1));
}

void stdString_WideInsert(char16_t* buffer, int size, int position, const char16_t* text) {
    if (!buffer || size < 1) return;
    // Done before the length is measured, so a buffer without a terminator is not read past its
    // end.
    buffer[size - 1] = 0;
    int len = stdString_WideLength(buffer);
    if (!text) return;
    if (position < 0) position = 0;
    if (position > len) position = len;
    int room = size - 1;
    int add = stdString_WideLength(text);
    // The inserted text has first claim on the room and the old tail gets what remains. With size
    // 6, inserting "XY" at 1 into "abcd" gives room 5, add 2 and a tail cut from 3 to 2: "aXYbc".
    // Since position <= len <= room, neither amount can become negative.
    if (add > room - position) add = room - position;
    // The tail moves right as far as it still fits; the rest is cut.
    int tail = len - position;
    if (tail > room - position - add) tail = room - position - add;
    // The tail must move before the text is written over its old place. For the same reason the
    // text must not lie inside the buffer, as this move may change it.
    memmove(buffer + position + add, buffer + position, sizeof(char16_t) * (size_t)tail);
    memcpy(buffer + position, text, sizeof(char16_t) * (size_t)add);
    buffer[position + add + tail] = 0;
}

// ---------------------------------------------------------------------------
// Wide formatter

namespace {

// Output with a bound: len goes on counting characters that no longer fit, while put stores only
// those that leave a place for the terminator. Whoever finishes the text must therefore clamp len
// before using it as an index.
struct WideOut {
    char16_t* out;
    int size;
    int len;
    void put(char16_t c) {
        if (len < size - 1) out[len] = c;
        ++len;
    }
    void pad(int n, char16_t c) {
        for (int i = 0; i < n; ++i) put(c);
    }
};

// One parsed conversion. A width or precision of -1 means that none was given, which keeps "%.0f"
// apart from "%f". Both arrays start zeroed and are filled to one short of their size, so they
// stay terminated.
struct Spec {
    bool left = false;
    char flags[8] = {};
    int width = -1;
    int precision = -1;
    char length[4] = {}; // "", "h", "l", "ll", "z", "j", "t", "L"
    char conv = 0;
};

// Reads one conversion after '%'. Returns the position after it.
template <typename Char> const Char* parseSpec(const Char* p, Spec* s, va_list* args) {
    int nf = 0;
    // A '0' here is a flag, so "%05d" yields the flag '0' and width 5. Flags after the seventh are
    // passed over without being stored, though a '-' among them still sets left.
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') {
        if (*p == '-') s->left = true;
        if (nf < 7) s->flags[nf++] = (char)*p;
        ++p;
    }
    if (*p == '*') {
        // formatMatches passes no arguments; the star is then only stepped over.
        if (args) {
            s->width = va_arg(*args, int);
            if (s->width < 0) {
                s->left = true;
                s->width = -s->width;
            }
        }
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        s->width = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits stop counting once the value reaches 100000, so it peaks at 999999 and cannot
            // overflow however long the digit run is.
            if (s->width < 100000) s->width = s->width * 10 + (*p - '0');
            ++p;
        }
    }
    if (*p == '.') {
        ++p;
        // A point without digits means precision 0, as in C. A negative value taken from the
        // arguments acts as if no precision had been given, since the users of Spec test for it by
        // sign.
        s->precision = 0;
        if (*p == '*') {
            if (args) s->precision = va_arg(*args, int);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                if (s->precision < 100000) s->precision = s->precision * 10 + (*p - '0');
                ++p;
            }
        }
    }
    int nl = 0;
    while ((*p == 'h' || *p == 'l' || *p == 'z' || *p == 'j' || *p == 't' || *p == 'L') && nl < 3)
        s->length[nl++] = (char)*p++;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { // Windows 64-bit length
        strcpy(s->length, "ll");
        p += 3;
    }
    // At the end of the text p stays on the terminator, so the calling loop stops there and does
    // not run past it.
    s->conv = *p ? (char)*p++ : 0;
    return p;
}

// Precision cuts the text and width then pads what is left: "%5.2s" with "abc" gives three spaces
// and "ab". Padding is done with spaces even when the '0' flag is present.
void putWide(WideOut& o, const Spec& s, const char16_t* text) {
    if (!text) text = u"(null)";
    int n = 0;
    while (text[n] && (s.precision < 0 || n < s.precision)) ++n;
    int padding = s.width > n ? s.width - n : 0;
    if (!s.left) o.pad(padding, u' ');
    for (int i = 0; i < n; ++i) o.put(text[i]);
    if (s.left) o.pad(padding, u' ');
}

void putNarrow(WideOut& o, const Spec& s, const char* text) {
    if (!text) text = "(null)";
    int n = 0;
    while (text[n] && (s.precision < 0 || n < s.precision)) ++n;
    int padding = s.width > n ? s.width - n : 0;
    if (!s.left) o.pad(padding, u' ');
    for (int i = 0; i < n; ++i) o.put((char16_t)(unsigned char)text[i]);
    if (s.left) o.pad(padding, u' ');
}

// Numbers are formatted by the C library from the conversion rebuilt as a
// narrow printf format.
void putNumber(WideOut& o, const Spec& s, va_list* args) {
    // At most 21 bytes are used: the percent sign, 7 flags, 4 digits of width, a point with 4
    // digits, "ll", the letter and the terminator. The caps of 4096 keep both numbers at 4 digits.
    char spec[40];
    int k = 0;
    spec[k++] = '%';
    for (const char* f = s.flags; *f; ++f) spec[k++] = *f;
    if (s.width >= 0)
        k += snprintf(spec + k, sizeof spec - (size_t)k, "%d", s.width > 4096 ? 4096 : s.width);
    if (s.precision >= 0)
        k += snprintf(spec + k, sizeof spec - (size_t)k, ".%d",
                      s.precision > 4096 ? 4096 : s.precision);
    // Large enough for an integer padded to 4096 with its sign or prefix; a longer floating-point
    // text is cut by snprintf.
    char buf[4200];
    bool isFloat = strchr("fFeEgGaA", s.conv) != nullptr;
    if (isFloat) {
        spec[k++] = s.conv;
        spec[k] = 0;
        double v = va_arg(*args, double);
        snprintf(buf, sizeof buf, spec, v);
    } else if (s.conv == 'p') {
        spec[k++] = 'p';
        spec[k] = 0;
        void* v = va_arg(*args, void*);
        snprintf(buf, sizeof buf, spec, v);
    } else {
        bool isSigned = s.conv == 'd' || s.conv == 'i';
        // Integers are printed as 64-bit values whatever their own length, so "%05d" is rebuilt as
        // "%05lld" and the value is widened below to match.
        spec[k++] = 'l';
        spec[k++] = 'l';
        spec[k++] = s.conv;
        spec[k] = 0;
        long long v;
        // The type named in va_arg must fit what the caller passed, or this value and the
        // arguments after it are misread.
        if (!strcmp(s.length, "ll") || !strcmp(s.length, "j"))
            v = va_arg(*args, long long);
        else if (!strcmp(s.length, "l") || !strcmp(s.length, "z") || !strcmp(s.length, "t"))
            v = isSigned ? (long long)va_arg(*args, long) : (long long)va_arg(*args, unsigned long);
        else
            v = isSigned ? (long long)va_arg(*args, int) : (long long)va_arg(*args, unsigned int);
        // Short and char arguments arrive promoted to int, so they are narrowed after reading:
        // "%hd" prints 65535 as -1 and "%hhu" prints 300 as 44.
        if (!strcmp(s.length, "h"))
            v = isSigned ? (long long)(short)v : (long long)(unsigned short)v;
        if (!strcmp(s.length, "hh"))
            v = isSigned ? (long long)(signed char)v : (long long)(unsigned char)v;
        if (isSigned)
            snprintf(buf, sizeof buf, spec, v);
        else
            snprintf(buf, sizeof buf, spec, (unsigned long long)v);
    }
    for (const char* c = buf; *c; ++c) o.put((char16_t)(unsigned char)*c);
}

// A length that changes what the conversion reads (a long, a long double)
// would read past the int or double the caller passes.
bool sameArgumentSize(const Spec& s) {
    const std::string_view length = s.length;
    // The letter must not be zero, because strchr would find the terminator and report a match;
    // formatMatches turns that case away first.
    if (strchr("diuxXo", s.conv)) return length.empty() || length == "h" || length == "hh";
    // In printf an 'l' before a floating-point letter changes nothing, so "%lf" still reads a
    // double.
    if (strchr("fFeEgGaA", s.conv)) return length.empty() || length == "l";
    return true;
}

// Walks the format and the expected letters side by side. "%d of %s" matches "ds", fails against
// "sd" at the first letter, and fails against "d" because a conversion is left over.
template <typename Char> int formatMatches(const Char* format, const char* conversions) {
    const char* want = conversions;
    for (const Char* p = format; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        Spec s;
        const Char* start = p + 1;
        p = parseSpec(start, &s, nullptr);
        // A star takes an int argument of its own, which the list of expected letters does not
        // announce.
        for (const Char* q = start; q < p; ++q)
            if (*q == '*') return 0;
        if (s.conv == 'n' || s.conv == 0) return 0;
        // Once the expected letters are used up, want points at the terminator, which equals no
        // conversion letter, so a surplus conversion is refused here.
        if (*want != s.conv || !sameArgumentSize(s)) return 0;
        ++want;
    }
    return *want == 0;
}

} // namespace

int stdString_WideFormatV(char16_t* out, int size, const char16_t* format, va_list args) {
    if (size < 1) return 0;
    WideOut o{out, size, 0};
    va_list ap;
    // Working on a copy leaves the caller's list where it was. It also gives a true va_list object
    // whose address can go to the helpers; the parameter itself may be a pointer on platforms
    // where va_list is an array.
    va_copy(ap, args);
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            o.put(*p++);
            continue;
        }
        if (p[1] == u'%') {
            o.put(u'%');
            p += 2;
            continue;
        }
        Spec s;
        p = parseSpec(p + 1, &s, &ap);
        switch (s.conv) {
        case 's':
            if (s.length[0] == 'h')
                putNarrow(o, s, va_arg(ap, const char*));
            else
                putWide(o, s, va_arg(ap, const char16_t*));
            break;
        case 'S':
            if (s.length[0] == 'l')
                putWide(o, s, va_arg(ap, const char16_t*));
            else
                putNarrow(o, s, va_arg(ap, const char*));
            break;
        case 'c':
        case 'C': {
            int c = va_arg(ap, int);
            // The character becomes a one-character string so that width and alignment are handled
            // by putWide. Character 0 is an empty string there and prints only its padding.
            char16_t one[2] = {
                (char16_t)(s.conv == 'C' || s.length[0] == 'h' ? (unsigned char)c : c), 0};
            putWide(o, s, one);
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
        case 'p':
            putNumber(o, s, &ap);
            break;
        // The pointer is still taken from the list, so the conversions after it get their own
        // arguments.
        case 'n': // never writes through a pointer
            (void)va_arg(ap, void*);
            break;
        default:
            break; // unknown letters and a lone '%' at the end print nothing
        }
    }
    va_end(ap);
    // o.len may exceed the buffer, as it counts dropped characters too. With size 4 and the text
    // "abcdef" it is 6, and 3 is returned.
    int written = o.len < size - 1 ? o.len : size - 1;
    out[written] = 0;
    return written;
}

int stdString_WideFormat(char16_t* out, int size, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = stdString_WideFormatV(out, size, format, args);
    va_end(args);
    return n;
}

int stdString_FormatMatches(const char* format, const char* conversions) {
    return formatMatches(format, conversions);
}

int stdString_WideFormatMatches(const char16_t* format, const char* conversions) {
    return formatMatches(format, conversions);
}

// ---- Numbers read from text ----------------------------------------------

namespace {

inline bool isSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// Characters below '0' wrap to large unsigned values, so one comparison tests both ends of the
// range.
inline bool isDigit(unsigned char c) {
    return (unsigned)(c - '0') < 10u;
}
// Setting bit 0x20 turns 'A' to 'F' into lower case. Anything else gives -1, the terminator
// included, so digit loops stop at the end of the text.
inline int hexDigit(unsigned char c) {
    if (isDigit(c)) return c - '0';
    c |= 0x20;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The table ends at 10^22 because that is the last power of ten a double holds exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal at p (sign, digits, a point, digits, an exponent), read
// the way strtof reads it: false for anything else (hexadecimal, infinity,
// NaN, no digits) and for values it cannot give exactly here. The digits
// make an integer m below 2^53 and a power of ten 10^e with |e| <= 22, both
// exact as doubles, so m * 10^e (or m / 10^-e) is that value rounded once,
// to double; rounding it on to float gives what rounding the exact value
// to float gives unless it lies exactly halfway between two floats, which
// the exact value may miss by less than the double's last place: such
// values are handed over. `strict` also hands over an 'e' that does not
// begin an exponent, which scanf's %f would take as a failed number.
bool quickFloat(const char* p, bool strict, float* out, const char** end) {
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] | 0x20) == 'x') return false;
    // Up to 19 digits fit the integer; leading zeros count among them.
    uint64_t m = 0;
    const char* first = p;
    // With more than 19 digits m may wrap, but the digit count below rejects the text before m is
    // used.
    for (; isDigit(*p); ++p) m = m * 10 + (uint64_t)(*p - '0');
    int digits = (int)(p - first), exp10 = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        for (; isDigit(*p); ++p) m = m * 10 + (uint64_t)(*p - '0');
        exp10 = -(int)(p - fraction);
        // exp10 is negative here, so this adds the fraction's digits. For "12.5e1" m is 125,
        // digits 3 and exp10 -1; the exponent brings exp10 to 0 and the value is 125.
        digits -= exp10;
    }
    if (digits == 0 || digits > 19) return false;
    if ((*p | 0x20) == 'e') {
        const char* q = p + 1;
        bool down = *q == '-';
        if (*q == '+' || *q == '-') ++q;
        // Without a digit after the 'e', p stays in front of it: "5em" reads as 5 and ends at the
        // 'e' unless strict is set.
        if (isDigit(*q)) {
            int e = 0;
            for (; isDigit(*q); ++q)
                if ((e = e * 10 + (*q - '0')) > 1000) return false;
            exp10 += down ? -e : e;
            p = q;
        } else if (strict) {
            return false;
        }
    }
    float value = 0.0f;
    // Zero needs no scaling, so its exponent does not have to lie within the table, and "-0" still
    // comes out as negative zero.
    if (m != 0) {
        if (m > (1ull << 53) || exp10 < -22 || exp10 > 22) return false;
        double q = exp10 < 0 ? (double)m / kPow10[-exp10] : (double)m * kPow10[exp10];
        uint64_t bits;
        // The low 29 bits are those a float drops. 16777217 lies midway between the floats
        // 16777216 and 16777218; its dropped bits are exactly 1 << 28, so it is left to strtof.
        memcpy(&bits, &q, sizeof bits);
        // Normal floats only (10^-22 and 2^53 * 10^22 are), 29 bits past
        // the float's 24: a half is exactly the top one.
        if ((bits & ((1ull << 29) - 1)) == 1ull << 28) return false;
        value = (float)q;
    }
    *out = negative ? -value : value;
    *end = p;
    return true;
}

// Decimal digits at p with an optional sign: false for none or too many.
bool quickInt(const char* p, int maxDigits, long long* out, const char** end) {
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* first = p;
    uint64_t v = 0; // 19 digits fit
    for (; isDigit(*p) && p - first < 19; ++p) v = v * 10 + (uint64_t)(*p - '0');
    if (p == first || isDigit(*p)) return false;
    // Leading zeros are no digits of the value.
    while (*first == '0' && first + 1 < p) ++first;
    // Only significant digits count, so "0007" has one. The limits used by the callers keep the
    // value in range: 18 digits fit a long long and 9 fit an int.
    if (p - first > maxDigits) return false;
    *out = negative ? -(long long)v : (long long)v;
    *end = p;
    return true;
}

// Hexadecimal digits at p after an optional "0x" (taken only when a digit
// follows it, as strtoull does): false for a sign, none or too many.
bool quickHex(const char* p, int maxDigits, unsigned long long* out, const char** end) {
    // For "0xg" the prefix is not taken, so the value is 0 and the end is the 'x'.
    if (p[0] == '0' && (p[1] | 0x20) == 'x' && hexDigit((unsigned char)p[2]) >= 0) p += 2;
    if (hexDigit((unsigned char)*p) < 0) return false;
    unsigned long long v = 0;
    int digits = 0;
    for (int d; (d = hexDigit((unsigned char)*p)) >= 0; ++p) {
        // Leading zeros are stepped over without being counted, so padding does not use up
        // maxDigits.
        if (v == 0 && d == 0) continue;
        if (++digits > maxDigits) return false;
        v = v << 4 | (unsigned)d;
    }
    *out = v;
    *end = p;
    return true;
}

const char* skipSpace(const char* p) {
    while (isSpace((unsigned char)*p)) ++p;
    return p;
}

} // namespace

float stdString_ToFloat(const char* text, char** end) {
    float v;
    const char* stop;
    if (quickFloat(skipSpace(text), false, &v, &stop)) {
        if (end) *end = const_cast<char*>(stop);
        return v;
    }
    // The library gets the original text, not the position after the spaces, so that end points to
    // the start of the text when there is no number.
    return strtof(text, end);
}

long long stdString_ToInt(const char* text, char** end) {
    long long v;
    const char* stop;
    // Numbers of 19 digits or more may not fit, so strtoll decides on them and does its own
    // clamping and errno setting.
    if (quickInt(skipSpace(text), 18, &v, &stop)) {
        if (end) *end = const_cast<char*>(stop);
        return v;
    }
    return strtoll(text, end, 10);
}

unsigned long long stdString_ToHex(const char* text, char** end) {
    unsigned long long v;
    const char* stop;
    const char* p = skipSpace(text);
    // Signed text goes to strtoull, which negates the value in unsigned arithmetic. Fifteen digits
    // are 60 bits, so the quick value cannot overflow.
    if (*p != '+' && *p != '-' && quickHex(p, 15, &v, &stop)) {
        if (end) *end = const_cast<char*>(stop);
        return v;
    }
    return strtoull(text, end, 16);
}

// Outputs are stored as the conversions succeed, so some may already be written when -2 comes
// back. A caller that goes on to vsscanf must begin again with the whole text and an untouched
// argument list.
int stdString_ScanQuick(const char* text, const char* format, va_list args) {
    const char* s = text;
    int count = 0;
    // What scanf gives when the text ends before a directive is met.
    const int ended = -1;
    for (const char* f = format; *f;) {
        // White space in the format matches any amount in the text, including none.
        if (isSpace((unsigned char)*f)) {
            f = skipSpace(f);
            s = skipSpace(s);
            continue;
        }
        if (*f != '%') {
            if (!*s) return count ? count : ended;
            if (*s != *f) return count;
            ++s, ++f;
            continue;
        }
        ++f;
        int width = 0;
        for (; isDigit((unsigned char)*f); ++f) width = width * 10 + (*f - '0');
        int longs = 0;
        for (; *f == 'l'; ++f) ++longs;
        // If the format ends inside a conversion this steps past the terminator, but the letter is
        // then 0, which the next test refuses before f is read again.
        const char conversion = *f++;
        if (!(conversion == 's' && longs == 0) &&
            !(width == 0 && ((conversion == 'd' && (longs == 0 || longs == 2)) ||
                             ((conversion == 'x' || conversion == 'f') && longs == 0))))
            return -2;
        s = skipSpace(s);
        if (!*s) return count ? count : ended;
        switch (conversion) {
        case 'd': {
            long long v;
            // A number of ten or more significant digits, or text that is no number, is handed
            // over, so vsscanf decides how it counts.
            if (!quickInt(s, longs ? 18 : 9, &v, &s)) return -2;
            if (longs)
                *va_arg(args, long long*) = v;
            else
                *va_arg(args, int*) = (int)v;
            break;
        }
        case 'x': {
            unsigned long long v;
            if (*s == '+' || *s == '-' || !quickHex(s, 8, &v, &s)) return -2;
            *va_arg(args, unsigned*) = (unsigned)v;
            break;
        }
        case 'f': {
            float v;
            if (!quickFloat(s, true, &v, &s)) return -2;
            *va_arg(args, float*) = v;
            break;
        }
        default: {
            // The word ends at white space, at the width or at the end of the text. The caller's
            // buffer needs one character more than the width for the terminator.
            char* out = va_arg(args, char*);
            for (int n = 0; *s && !isSpace((unsigned char)*s) && (width == 0 || n < width); ++n)
                *out++ = *s++;
            *out = 0;
            break;
        }
        }
        ++count;
    }
    return count;
}

int stdString_ScanV(const char* text, const char* format, va_list args) {
    va_list again;
    // Copied before the quick reading, which may use up args. The second reading starts from the
    // first argument and stores again whatever was already stored.
    va_copy(again, args);
    int got = stdString_ScanQuick(text, format, args);
    if (got == -2) got = vsscanf(text, format, again);
    va_end(again);
    return got;
}

int stdString_Scan(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int got = stdString_ScanV(text, format, args);
    va_end(args);
    return got;
}
