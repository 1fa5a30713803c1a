#include "engine/core/detail/PrintfNumbers.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::detail {
namespace {

// printf writes the locale's decimal point; the game's text always has '.'.
std::string cLocaleText(const char* text) {
    std::string out(text);
    const char* point = std::localeconv()->decimal_point;
    if (point && std::strcmp(point, ".") != 0) {
        const size_t at = out.find(point);
        if (at != std::string::npos) out.replace(at, std::strlen(point), ".");
    }
    return out;
}

std::string printfText(const char* format, int precision, double value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, precision, value);
    return cLocaleText(buf);
}

float readBack(const std::string& digits, int exponent) {
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += "e" + std::to_string(exponent);
    return std::strtof(text.c_str(), nullptr);
}

// The digits of n significant figures nearest the value, with its decimal exponent.
void nearestDigits(double magnitude, int n, std::string& digits, int& exponent) {
    const std::string text = printfText("%.*e", n - 1, magnitude);
    const size_t e = text.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits.push_back(text[i]);
    exponent = std::atoi(text.c_str() + e + 1);
}

// Adds delta (+1 or -1) to the last digit, carrying; false when the result leaves n digits.
bool stepLastDigit(std::string& digits, int& exponent, int delta) {
    int i = static_cast<int>(digits.size()) - 1;
    if (delta > 0) {
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    } else {
        while (i >= 0 && digits[static_cast<size_t>(i)] == '0')
            digits[static_cast<size_t>(i--)] = '9';
        if (i < 0) return false;
        --digits[static_cast<size_t>(i)];
        if (digits[0] == '0') {
            if (digits.size() == 1) return false;
            digits.erase(digits.begin());
            digits.push_back('9');
            --exponent;
        }
    }
    return true;
}

std::string exponentText(int exponent) {
    std::string out = exponent < 0 ? "e-" : "e+";
    const std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) out += '0';
    return out + e;
}

} // namespace

std::string printfShortest(float value) {
    const bool negative = std::signbit(value);
    const float magnitude = std::fabs(value);
    std::string digits = "0";
    int exponent = 0;
    if (magnitude != 0.0f) {
        // The fewest significant digits that read back as the value: the nearest number of n digits
        // (printf rounds ties to even, as <charconv> does). Where a power of two narrows the interval
        // below the value, that one can miss while its neighbour on the other side still fits; only one
        // neighbour can, as the other lies further out on the missing side.
        bool found = false;
        for (int n = 1; n <= 9 && !found; ++n) {
            std::string nearest;
            int nearestExponent = 0;
            nearestDigits(magnitude, n, nearest, nearestExponent);
            for (int delta : {0, -1, 1}) {
                std::string candidate = nearest;
                int candidateExponent = nearestExponent;
                if (delta != 0 && !stepLastDigit(candidate, candidateExponent, delta)) continue;
                if (readBack(candidate, candidateExponent) != magnitude) continue;
                digits = candidate;
                exponent = candidateExponent;
                found = true;
                break;
            }
        }
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
    }

    const int count = static_cast<int>(digits.size());
    std::string scientific = digits.substr(0, 1);
    if (count > 1) scientific += "." + digits.substr(1);
    scientific += exponentText(exponent);

    std::string fixed;
    if (exponent >= count - 1) {
        // A whole number is written with its exact digits, as <charconv> does: 123456792, not 123456790.
        fixed = printfText("%.*f", 0, static_cast<double>(magnitude));
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<size_t>(exponent + 1));
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    const std::string& text = scientific.size() < fixed.size() ? scientific : fixed;
    return negative ? "-" + text : text;
}

std::string printfGeneral(float value, int precision) {
    return printfText("%.*g", precision, static_cast<double>(value));
}

std::string printfScientific(double value, int precision) {
    return printfText("%.*e", precision, value);
}

bool strtofWhole(std::string_view text, float& value) {
    size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    if (at >= text.size()) return false;
    const char first = text[at];
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.' || first == 'i' || first == 'I' ||
          first == 'n' || first == 'N'))
        return false;
    if (text.size() > at + 1 && first == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) return false;

    // strtof reads the locale's decimal point: hand it that in place of '.'.
    std::string copy(text);
    const char* point = std::localeconv()->decimal_point;
    if (point && std::strcmp(point, ".") != 0) {
        const size_t dot = copy.find('.');
        if (dot != std::string::npos) copy.replace(dot, 1, point);
    }
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0f)) return false;
    value = parsed;
    return true;
}

} // namespace engine::detail
