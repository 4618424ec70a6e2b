#include "atof_prefix.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    const char l = static_cast<char>(c | 0x20);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// Whether [p, end) starts with word (lower case), letters in either case.
bool startsWithWord(const char* p, const char* end, const char* word) {
    for (; *word != '\0'; ++word, ++p) {
        if (p == end || (*p | 0x20) != *word) return false;
    }
    return true;
}

// A decimal or binary exponent, held far beyond any double's range so that
// sums with it cannot overflow.
constexpr int64_t kExponentLimit = int64_t{1} << 40;

// The exponent at p after its letter marker ('e' or 'p', either case): an
// optional sign and decimal digits. Without a digit there is none: 0, and p
// stays where it is.
int64_t readExponent(const char*& p, const char* end, char marker) {
    if (p == end || (*p | 0x20) != marker) return 0;
    const char* q = p + 1;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (q == end || !isDigit(*q)) return 0;
    int64_t exponent = 0;
    for (; q < end && isDigit(*q); ++q) {
        if (exponent < kExponentLimit) exponent = exponent * 10 + (*q - '0');
    }
    p = q;
    return negative ? -exponent : exponent;
}

// An unsigned integer of any size, in 32-bit limbs from the lowest, with no
// zero limb on top; for the numbers the quick reading cannot round exactly.
class BigNumber {
public:
    bool isZero() const { return limbs_.empty(); }

    void mulAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t& limb : limbs_) {
            const uint64_t t = static_cast<uint64_t>(limb) * factor + carry;
            limb = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
    }

    void mulPow10(int64_t n) {
        static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        for (; n >= 9; n -= 9) mulAdd(1000000000u, 0);
        if (n > 0) mulAdd(kPowers[n], 0);
    }

    void shiftLeft(size_t bits) {
        if (isZero()) return;
        limbs_.insert(limbs_.begin(), bits / 32, 0u);
        const unsigned shift = bits % 32;
        if (shift == 0) return;
        uint32_t carry = 0;
        for (size_t i = bits / 32; i < limbs_.size(); ++i) {
            const uint32_t limb = limbs_[i];
            limbs_[i] = limb << shift | carry;
            carry = limb >> (32 - shift);
        }
        if (carry != 0) limbs_.push_back(carry);
    }

    void shiftRightOne() {
        for (size_t i = 0; i < limbs_.size(); ++i) {
            const uint32_t above = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
            limbs_[i] = limbs_[i] >> 1 | above << 31;
        }
        trim();
    }

    size_t bitLength() const {
        if (isZero()) return 0;
        size_t bits = 32 * limbs_.size();
        for (uint32_t top = limbs_.back(); (top & 0x80000000u) == 0; top <<= 1) --bits;
        return bits;
    }

    int compare(const BigNumber& other) const {
        if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
        for (size_t i = limbs_.size(); i-- > 0;) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    // *this - other, for other no greater than *this.
    void subtract(const BigNumber& other) {
        int64_t borrow = 0;
        for (size_t i = 0; i < limbs_.size(); ++i) {
            int64_t t =
                static_cast<int64_t>(limbs_[i]) - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
            borrow = t < 0 ? 1 : 0;
            limbs_[i] = static_cast<uint32_t>(t + (borrow << 32));
        }
        trim();
    }

    // The 64 bits from the highest set one down as q, with the number equal
    // to (q + f) * 2^shift, 0 <= f < 1; sticky tells whether f is non-zero.
    uint64_t top64(int64_t& shift, bool& sticky) const {
        const size_t length = bitLength();
        shift = static_cast<int64_t>(length) - 64;
        sticky = false;
        uint64_t q = 0;
        for (int64_t i = static_cast<int64_t>(length) - 1; i >= static_cast<int64_t>(length) - 64; --i) {
            q = q << 1 | (i >= 0 ? bit(static_cast<size_t>(i)) : 0);
        }
        for (size_t i = 0; shift > 0 && i < static_cast<size_t>(shift) && !sticky; ++i) {
            if (i % 32 == 0 && i + 32 <= static_cast<size_t>(shift)) {
                sticky = limbs_[i / 32] != 0;  // a whole limb at once
                i += 31;
            } else {
                sticky = bit(i) != 0;
            }
        }
        return q;
    }

private:
    uint64_t bit(size_t i) const { return limbs_[i / 32] >> (i % 32) & 1u; }
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<uint32_t> limbs_;
};

// The double nearest to (q + f) * 2^shift, ties to even, where q has its top
// bit set and 0 <= f < 1 is non-zero exactly when sticky is set.
double roundBinary(uint64_t q, int64_t shift, bool sticky) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const int64_t top = shift + 63;  // exponent of the leading bit
    if (top > 1023) return kInfinity;
    // Bits below the last one kept: 11 of a normal number's 64, more below
    // the smallest normal, whose last bit is worth 2^-1074.
    const int64_t drop = top >= -1022 ? 11 : -1074 - shift;
    if (drop > 64) return 0.0;  // below half of 2^-1074
    uint64_t kept = drop == 64 ? 0 : q >> drop;
    const uint64_t rest = drop == 64 ? q : q & ((uint64_t{1} << drop) - 1);
    const uint64_t half = uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
    uint64_t bits = kept;  // a subnormal counts units of 2^-1074; 2^52 of them is the smallest normal
    if (drop == 11) {
        int64_t exponent = top;
        if (kept >> 53 != 0) {
            kept >>= 1;
            ++exponent;
        }
        if (exponent > 1023) return kInfinity;
        bits = static_cast<uint64_t>(exponent + 1023) << 52 | (kept & ((uint64_t{1} << 52) - 1));
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Significant digits past this many only decide on which side of a halfway
// point between two doubles the number lies: those points have at most 767.
constexpr size_t kMaxDigits = 800;

// The decimal digits of [p, end), a point among them, as 0.digits *
// 10^point rounded to nearest, for a number that is not zero.
double decimalExactly(const char* p, const char* end, int64_t point) {
    char digits[kMaxDigits];
    size_t count = 0;
    bool sticky = false;  // non-zero digits after those kept
    for (; p < end; ++p) {
        if (*p == '.' || (count == 0 && *p == '0')) continue;
        if (count < kMaxDigits) {
            digits[count++] = *p;
        } else {
            sticky |= *p != '0';
        }
    }
    BigNumber a;
    for (size_t i = 0; i < count;) {  // nine digits at a time
        uint32_t chunk = 0, scale = 1;
        for (size_t stop = i + 9 < count ? i + 9 : count; i < stop; ++i) {
            chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0');
            scale *= 10;
        }
        a.mulAdd(scale, chunk);
    }
    const int64_t exponent = point - static_cast<int64_t>(count);
    int64_t shift = 0;
    bool rest = false;
    uint64_t q = 0;
    if (exponent >= 0) {
        a.mulPow10(exponent);
        q = a.top64(shift, rest);
    } else {
        // a / 10^-exponent, scaled by 2^k into [2^63, 2^64) and divided bit by bit.
        BigNumber b;
        b.mulAdd(1, 1);
        b.mulPow10(-exponent);
        const int64_t k = 63 + static_cast<int64_t>(b.bitLength()) - static_cast<int64_t>(a.bitLength());
        if (k > 0) a.shiftLeft(static_cast<size_t>(k));
        if (k < 0) b.shiftLeft(static_cast<size_t>(-k));
        BigNumber step = b;
        step.shiftLeft(63);
        shift = -k;
        if (a.compare(step) < 0) {
            a.shiftLeft(1);
            --shift;
        }
        for (int i = 63; i >= 0; --i) {
            if (a.compare(step) >= 0) {
                a.subtract(step);
                q |= uint64_t{1} << i;
            }
            step.shiftRightOne();
        }
        rest = !a.isZero();
    }
    return roundBinary(q, shift, rest || sticky);
}

// A decimal float at p, digits with an optional point and exponent; false
// when no digit stands there.
bool readDecimal(const char*& at, const char* end, double& value) {
    const char* const start = at;
    const char* p = at;    // a local: char reads could alias the caller's pointer
    size_t count = 0;      // significant digits
    uint64_t leading = 0;  // the first 19 of them
    int64_t point = 0;     // the number is 0.digits * 10^point
    bool any = false;
    for (; p < end && isDigit(*p); ++p) {
        any = true;
        if (count == 0 && *p == '0') continue;
        if (count++ < 19) leading = leading * 10 + static_cast<uint64_t>(*p - '0');
        ++point;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            any = true;
            if (count == 0 && *p == '0') {
                --point;
                continue;
            }
            if (count++ < 19) leading = leading * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    if (!any) return false;
    const char* const digitsEnd = p;
    point += readExponent(p, end, 'e');
    at = p;
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int64_t exponent = point - static_cast<int64_t>(count);
    if (count == 0) {
        value = 0.0;
    } else if (count <= 19 && leading <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
        // Digits and power of ten are exact doubles, so one multiplication or
        // division rounds exactly: how widths are written, read at once.
        const double digitsValue = static_cast<double>(leading);
        value = exponent >= 0 ? digitsValue * kPowers[exponent] : digitsValue / kPowers[-exponent];
    } else if (point > 309) {
        value = std::numeric_limits<double>::infinity();  // at least 10^309
    } else if (point < -323) {
        value = 0.0;  // below 10^-324, less than half of the smallest double
    } else {
        value = decimalExactly(start, digitsEnd, point);
    }
    return true;
}

// A hexadecimal float after its "0x": hex digits with an optional point and
// binary exponent; false when no hex digit stands there.
bool readHex(const char*& p, const char* end, double& value) {
    uint64_t mantissa = 0;
    int kept = 0;
    bool sticky = false, any = false;
    int64_t exponent = 0;  // the number is mantissa * 2^exponent
    auto take = [&](int digit, bool integerPart) {
        any = true;
        if (kept < 16) {
            mantissa = mantissa << 4 | static_cast<uint64_t>(digit);
            if (mantissa != 0) ++kept;
            if (!integerPart) exponent -= 4;
        } else {
            sticky |= digit != 0;
            if (integerPart) exponent += 4;
        }
    };
    for (; p < end && hexDigit(*p) >= 0; ++p) take(hexDigit(*p), true);
    if (p < end && *p == '.') {
        for (++p; p < end && hexDigit(*p) >= 0; ++p) take(hexDigit(*p), false);
    }
    if (!any) return false;
    exponent += readExponent(p, end, 'p');
    if (mantissa == 0) {
        value = 0.0;
        return true;
    }
    int zeros = 0;
    while ((mantissa >> 63) == 0) {
        mantissa <<= 1;
        ++zeros;
    }
    value = roundBinary(mantissa, exponent - zeros, sticky);
    return true;
}

// The number after the sign: hex float, decimal float, infinity or NaN.
bool readUnsigned(const char*& p, const char* end, double& value) {
    if (p == end) return false;
    if (*p == '0' && end - p > 1 && (p[1] | 0x20) == 'x') {
        const char* q = p + 2;
        if (readHex(q, end, value)) {
            p = q;
            return true;
        }
    }
    if (isDigit(*p) || *p == '.') return readDecimal(p, end, value);
    if (startsWithWord(p, end, "inf")) {
        p += startsWithWord(p, end, "infinity") ? 8 : 3;
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (startsWithWord(p, end, "nan")) {
        p += 3;
        if (p < end && *p == '(') {
            const char* q = p + 1;
            while (q < end && (isDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q < end && *q == ')') p = q + 1;
        }
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

}  // namespace

double atofPrefix(const char* text, size_t length, size_t* used) {
    const char* p = text;
    const char* const end = text + length;
    while (p < end && isCBlank(*p)) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    double value = 0.0;
    if (!readUnsigned(p, end, value)) {
        if (used != nullptr) *used = 0;
        return 0.0;
    }
    if (used != nullptr) *used = static_cast<size_t>(p - text);
    return negative ? -value : value;
}
