// Shortest round-trip std::to_chars for float and double, which the web build's libc++ lacks
// (it declares only the integer ones). Force-included into every C++ file of the web build.
#pragma once
#ifdef __cplusplus
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {
namespace sr_web_detail {
// The fewest significant digits that read back as the same value, like the standard's
// shortest form; the exponent form is taken only where %g takes it.
template <class T>
inline to_chars_result ShortestChars(char* first, char* last, T v, int maxDigits) {
  char buf[64];
  int n = 0;
  for (int digits = 1; digits <= maxDigits; ++digits) {
    n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                        : static_cast<T>(std::strtod(buf, nullptr));
    if (back == v) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc{}};
}
}  // namespace sr_web_detail
inline to_chars_result to_chars(char* first, char* last, float v) {
  return sr_web_detail::ShortestChars(first, last, v, 9);
}
inline to_chars_result to_chars(char* first, char* last, double v) {
  return sr_web_detail::ShortestChars(first, last, v, 17);
}
}  // namespace std
#endif
#endif
