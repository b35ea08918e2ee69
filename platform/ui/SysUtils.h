// The component library's exception family and the small string helpers every part of it uses:
// printf-style message formatting, case-insensitive comparison, identifier checks and integer
// conversion. Messages are the exact texts callers and tests compare against.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace nyx {

// The base of every exception the platform raises: it carries its message text and nothing else.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

#define NYX_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  }

NYX_DECLARE_EXCEPTION(EConvertError, Exception);
NYX_DECLARE_EXCEPTION(EOutOfMemory, Exception);
NYX_DECLARE_EXCEPTION(EListError, Exception);
NYX_DECLARE_EXCEPTION(EStringListError, Exception);
NYX_DECLARE_EXCEPTION(EComponentError, Exception);
NYX_DECLARE_EXCEPTION(EStreamError, Exception);
NYX_DECLARE_EXCEPTION(EFilerError, EStreamError);
NYX_DECLARE_EXCEPTION(EReadError, EFilerError);
NYX_DECLARE_EXCEPTION(EWriteError, EFilerError);
NYX_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
NYX_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
NYX_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
NYX_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
NYX_DECLARE_EXCEPTION(EResNotFound, Exception);
NYX_DECLARE_EXCEPTION(EParserError, Exception);
NYX_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
NYX_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
NYX_DECLARE_EXCEPTION(EOutOfResources, Exception);
NYX_DECLARE_EXCEPTION(EInvalidOperation, Exception);  // an operation the object's state does not allow

// The messages that more than one file raises.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s.";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SResNotFound = "Resource %s not found";
inline constexpr const char* SOutOfMemory = "Out of memory";

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII letters compare alike; every other byte compares exactly.
bool SameText(std::string_view a, std::string_view b) noexcept;
int CompareText(std::string_view a, std::string_view b) noexcept;
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Blanks and control characters (bytes up to 0x20) off both ends.
std::string Trim(std::string_view s);

// A letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::string_view s) noexcept;

// Decimal with an optional sign, or hexadecimal after "$" or "0x"; the whole text must be the
// number and it must fit 32 bits.
bool TryStrToInt(std::string_view s, int32_t& value) noexcept;
int32_t StrToInt(std::string_view s);  // raises EConvertError "'%s' is not a valid integer value"
std::string IntToStr(int64_t value);

}  // namespace nyx
