// The form file reader: lexer, parser into a tree of objects and property assignments, a check
// of the whole tree against the property tables, then the build that creates components, sets
// properties, binds events, resolves references and calls Loaded.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/TextCodec.h"
#include "platform/ui/Streams.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {

namespace {

// Deep nesting is refused before it can exhaust the stack.
constexpr int kMaxDepth = 64;
// Parse compares the text with this limit before lexing, so it is the same bound the writer keeps
// to.
constexpr size_t kMaxTextSize = kMaxFormFileSize;

// Both numbers count from 1. TLexer::Take moves them on byte by byte, so a two-byte UTF-8
// character takes two columns and a tab takes one.
struct TPos {
  int Line = 1;
  int Column = 1;
};

// Turns a position and a message into the reader's error. Because it does not return, functions
// such as TLexer::Next and TParser::ParseValue can end with a call to it and need no return value
// after it.
[[noreturn]] void Fail(TPos pos, const std::string& what) {
  throw EParserError(Format("Line %d, column %d: %s", pos.Line, pos.Column, what.c_str()));
}

enum class TTok { Ident, String, Integer, Float, Binary, Symbol, End };

// One lexical unit. Kind decides which of the value fields holds anything; a token left as
// constructed is the end of file, which is what Next returns when the text runs out.
struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifier, symbol, or the decoded string
  int64_t Int = 0;
  double Float = 0;
  std::vector<uint8_t> Bytes;
  TPos Pos;
};

// Words for the "but found ..." half of an error. Names and symbols are quoted as read, while
// strings and binary data are only named by kind, since their content may be long.
std::string Describe(const TToken& t) {
  switch (t.Kind) {
    case TTok::Ident:
      return "'" + t.Text + "'";
    case TTok::String:
      return "a string";
    case TTok::Integer:
    case TTok::Float:
      return "a number";
    case TTok::Binary:
      return "binary data";
    case TTok::Symbol:
      return "'" + t.Text + "'";
    case TTok::End:
      break;
  }
  return "end of file";
}

// Splits the text into tokens on demand, one for each call of Next. It keeps a view, not a copy,
// so the text must outlive the lexer.
class TLexer {
 public:
  explicit TLexer(std::string_view text) : FText(text) {}

  // The first character after the blanks decides the kind of token. The position is taken after
  // the blanks, so errors point at the token itself.
  TToken Next() {
    SkipBlanks();
    TToken t;
    t.Pos = FPos;
    if (AtEnd()) return t;
    const char c = Peek();
    if (IsIdentStart(c)) {
      t.Kind = TTok::Ident;
      while (!AtEnd() && (IsIdentStart(Peek()) || IsDigit(Peek()))) t.Text += Take();
      return t;
    }
    if (c == '\'' || c == '#') return ReadString(t);
    // A sign starts a number only when a digit or $ follows at once: "-5" is one Integer token,
    // while "- 5" gives the symbol "-" and then 5.
    if (IsDigit(c) || c == '$' ||
        ((c == '-' || c == '+') && FIndex + 1 < FText.size() &&
         (IsDigit(FText[FIndex + 1]) || FText[FIndex + 1] == '$')))
      return ReadNumber(t);
    if (c == '{') return ReadBinary(t);
    if (std::string_view("=:[](),.+-").find(c) != std::string_view::npos) {
      t.Kind = TTok::Symbol;
      t.Text = std::string(1, Take());
      return t;
    }
    Fail(t.Pos, Format("unexpected character '%c'", c));
  }

 private:
  static bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
  // Setting bit 0x20 folds a letter to lower case: 'F' becomes 'f', and 'f' - 'a' + 10 is 15. The
  // argument must already have passed IsHex or IsDigit.
  static int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
  bool AtEnd() const { return FIndex >= FText.size(); }
  char Peek() const { return FText[FIndex]; }
  // Line and column stay in step with FIndex because the text is consumed through here. The caller
  // must have ruled out the end of the text first.
  char Take() {
    const char c = FText[FIndex++];
    if (c == '\n') {
      ++FPos.Line;
      FPos.Column = 1;
    } else {
      ++FPos.Column;
    }
    return c;
  }
  // Every byte up to and including the space counts as blank, control characters too. The cast
  // matters where char is signed: bytes from 0x80 up would compare as negative and be skipped as
  // blanks.
  void SkipBlanks() {
    while (!AtEnd() && static_cast<unsigned char>(Peek()) <= ' ') Take();
  }

  // Decodes a whole string expression into one token, so the parser never sees the pieces.
  // 'a'#13#10'b' gives four characters: a, CR, LF, b.
  TToken& ReadString(TToken& t) {
    t.Kind = TTok::String;
    // Quoted runs and #code characters follow each other without blanks; "+" joins pieces
    // across lines.
    for (;;) {
      if (AtEnd()) break;
      if (Peek() == '\'') {
        const TPos start = FPos;
        Take();
        for (;;) {
          // A quoted run may not span lines; line breaks are written as #13#10. The error names
          // the opening quote, not the place where the line ended.
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail(start, "unterminated string");
          const char c = Take();
          if (c == '\'') {
            // Two quotes in a row stand for one quote inside the string: 'it''s' decodes to it's.
            // A single quote ends the run.
            if (!AtEnd() && Peek() == '\'') {
              Take();
              t.Text += '\'';
              continue;
            }
            break;
          }
          t.Text += c;
        }
        // Anything but UTF-8 inside quotes could not be written back as it was.
        if (!IsValidUtf8(t.Text)) Fail(start, "string is not valid UTF-8");
      } else if (Peek() == '#') {
        const TPos start = FPos;
        Take();
        uint32_t cp = 0;
        bool any = false;
        // The code is decimal, or hexadecimal after $: #65 and #$41 both give "A".
        const bool hex = !AtEnd() && Peek() == '$';
        if (hex) Take();
        while (!AtEnd() && (hex ? IsHex(Peek()) : IsDigit(Peek()))) {
          cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(HexValue(Take()));
          any = true;
          // Tested after each digit, so cp is at most 0x10FFFF before the next multiplication and
          // the 32-bit value cannot wrap round, however many digits follow.
          if (cp > 0x10FFFF) Fail(start, "character code out of range");
        }
        if (!any) Fail(start, "expected a character code after '#'");
        // Surrogate halves are not characters on their own and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) Fail(start, "character code out of range");
        AppendUtf8(t.Text, cp);
      } else {
        // A "+" continues the string with the next quoted piece.
        const size_t saveIndex = FIndex;
        const TPos savePos = FPos;
        SkipBlanks();
        if (!AtEnd() && Peek() == '+') {
          Take();
          SkipBlanks();
          if (!AtEnd() && (Peek() == '\'' || Peek() == '#')) continue;
          Fail(FPos, "expected a string after '+'");
        }
        // No "+" followed, so the string is complete. The index and the position go back together
        // to where the last piece ended; restoring only one would make later error positions
        // wrong.
        FIndex = saveIndex;
        FPos = savePos;
        break;
      }
    }
    return t;
  }

  // Reads an optional sign, then either $ and hex digits or a decimal number. A fraction or an
  // exponent makes the token a Float; otherwise it is an Integer.
  TToken& ReadNumber(TToken& t) {
    std::string text;
    if (Peek() == '-' || Peek() == '+') text += Take();
    if (!AtEnd() && Peek() == '$') {
      Take();
      std::string digits;
      while (!AtEnd() && IsHex(Peek())) digits += Take();
      // Sixteen hex digits fill 64 bits exactly, so the conversion below cannot overflow.
      if (digits.empty() || digits.size() > 16) Fail(t.Pos, "invalid hexadecimal number");
      t.Kind = TTok::Integer;
      const uint64_t v = std::strtoull(digits.c_str(), nullptr, 16);
      // The digits are taken as a 64-bit pattern: $FFFFFFFFFFFFFFFF becomes -1, and -$10 becomes
      // -16.
      t.Int = text == "-" ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
      return t;
    }
    bool isFloat = false;
    while (!AtEnd() && IsDigit(Peek())) text += Take();
    // The point belongs to the number only if a digit follows it; otherwise it is left to be read
    // as a symbol of its own.
    if (!AtEnd() && Peek() == '.' && FIndex + 1 < FText.size() && IsDigit(FText[FIndex + 1])) {
      isFloat = true;
      text += Take();
      while (!AtEnd() && IsDigit(Peek())) text += Take();
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      isFloat = true;
      text += Take();
      if (!AtEnd() && (Peek() == '-' || Peek() == '+')) text += Take();
      // An exponent needs at least one digit, so "1e" and "1e+" are refused, while "1e5" is a
      // Float even without a point.
      if (AtEnd() || !IsDigit(Peek())) Fail(t.Pos, "invalid number");
      while (!AtEnd() && IsDigit(Peek())) text += Take();
    }
    // Catches a number that runs straight into a name, such as 12abc, which would otherwise be
    // split silently into two tokens.
    if (!AtEnd() && IsIdentStart(Peek())) Fail(t.Pos, "invalid number");
    if (isFloat) {
      t.Kind = TTok::Float;
      t.Float = std::strtod(text.c_str(), nullptr);
      // strtod gives infinity for a value too large for a double, such as 1e999.
      if (!std::isfinite(t.Float)) Fail(t.Pos, "number out of range");
      return t;
    }
    t.Kind = TTok::Integer;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    t.Int = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) Fail(t.Pos, "number out of range");
    return t;
  }

  // Collects hex digits in pairs up to the closing brace. Blanks and line breaks may stand
  // anywhere, even between the two digits of a byte; empty braces give no bytes.
  TToken& ReadBinary(TToken& t) {
    t.Kind = TTok::Binary;
    Take();
    // Holds the first digit of a pair until the second arrives, or -1 between pairs. For "75" it
    // is 7 after the first digit, and then 7 << 4 | 5 stores 0x75.
    int half = -1;
    for (;;) {
      if (AtEnd()) Fail(t.Pos, "unterminated binary data");
      const char c = Peek();
      if (c == '}') {
        Take();
        break;
      }
      if (static_cast<unsigned char>(c) <= ' ') {
        Take();
        continue;
      }
      if (!IsHex(c)) Fail(FPos, "invalid character in binary data");
      Take();
      if (half < 0) {
        half = HexValue(c);
      } else {
        t.Bytes.push_back(static_cast<uint8_t>(half << 4 | HexValue(c)));
        half = -1;
      }
    }
    if (half >= 0) Fail(t.Pos, "odd number of hex digits in binary data");
    return t;
  }

  std::string_view FText;
  size_t FIndex = 0;
  TPos FPos;
};

enum class TValueKind { Integer, Float, String, Ident, Set, List, Binary };

// A parsed value before any property type is known. Int, Float, Str and Bytes belong to the kinds
// of the same nature; Items serves both sets and lists.
struct TValue {
  TValueKind Kind = TValueKind::Integer;
  int64_t Int = 0;
  double Float = 0;
  std::string Str;  // string or identifier (dotted for references)
  std::vector<std::string> Items;
  std::vector<uint8_t> Bytes;
  TPos Pos;
};

struct TAssignment {
  // One entry for each step of the dotted name: Font.Style is held as "Font", "Style". The parser
  // puts in at least one.
  std::vector<std::string> Path;
  TValue Value;
  TPos Pos;
};

// One "object ... end" block. The parser fills the names, positions, properties and children;
// TBuilder::Check adds Class and Existing, which Build relies on. An unnamed object has an empty
// Name.
struct TObjectNode {
  std::string Name;
  std::string ClassName;
  TPos Pos;
  TPos ClassPos;
  std::vector<TAssignment> Properties;
  std::vector<TObjectNode> Children;
  // Filled by the check.
  const TClassInfo* Class = nullptr;
  // When set, the build fills in this component instead of creating a new one.
  TComponent* Existing = nullptr;  // a component the root already owns under this name
};

// Recursive descent with one token of lookahead: FTok is the next token not yet used, and each
// parsing method leaves it on the first token after its own construct. The tree holds its own
// copies of the strings, so it does not depend on the text afterwards.
class TParser {
 public:
  explicit TParser(std::string_view text) : FLexer(text) { Advance(); }

  TObjectNode ParseFile() {
    TObjectNode root = ParseObject(0);
    // A file holds exactly one root object; a second one after its "end" is an error.
    if (FTok.Kind != TTok::End) Fail(FTok.Pos, "expected end of file but found " + Describe(FTok));
    return root;
  }

 private:
  void Advance() { FTok = FLexer.Next(); }
  bool IsSymbol(const char* s) const { return FTok.Kind == TTok::Symbol && FTok.Text == s; }
  // Keywords are plain identifiers compared without regard to case, so "End" closes an object just
  // as "end" does.
  bool IsKeyword(const char* s) const { return FTok.Kind == TTok::Ident && SameText(FTok.Text, s); }
  void Expect(const char* symbol) {
    if (!IsSymbol(symbol)) Fail(FTok.Pos, Format("expected '%s' but found ", symbol) + Describe(FTok));
    Advance();
  }
  std::string ExpectIdent(const char* what) {
    if (FTok.Kind != TTok::Ident)
      Fail(FTok.Pos, std::string("expected ") + what + " but found " + Describe(FTok));
    std::string s = FTok.Text;
    Advance();
    return s;
  }

  TObjectNode ParseObject(int depth) {
    // The root is at depth 0. Check and Build recurse over the same tree, so this limit bounds
    // their recursion as well.
    if (depth > kMaxDepth) Fail(FTok.Pos, "objects nested too deeply");
    if (!IsKeyword("object")) Fail(FTok.Pos, "expected 'object' but found " + Describe(FTok));
    TObjectNode node;
    node.Pos = FTok.Pos;
    Advance();
    // Whether this was the component's name or its class is known only from the next token: a
    // colon makes it the name.
    const std::string first = ExpectIdent("a component name");
    if (IsSymbol(":")) {
      Advance();
      node.Name = first;
      node.ClassPos = FTok.Pos;
      node.ClassName = ExpectIdent("a class name");
    } else {
      // An unnamed object: "object TClass".
      node.ClassPos = node.Pos;
      node.ClassName = first;
    }
    for (;;) {
      // Tested before property names are, so inside an object a line cannot start with a property
      // called "end" or "object".
      if (IsKeyword("end")) {
        Advance();
        return node;
      }
      if (IsKeyword("object")) {
        node.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      if (FTok.Kind != TTok::Ident)
        Fail(FTok.Pos, "expected a property name, 'object' or 'end' but found " + Describe(FTok));
      TAssignment a;
      a.Pos = FTok.Pos;
      a.Path.push_back(ExpectIdent("a property name"));
      while (IsSymbol(".")) {
        Advance();
        a.Path.push_back(ExpectIdent("a property name"));
      }
      Expect("=");
      a.Value = ParseValue();
      node.Properties.push_back(std::move(a));
    }
  }

  // Goes by the form of the value alone; whether it suits the property is decided later by
  // TBuilder::CheckValue.
  TValue ParseValue() {
    TValue v;
    v.Pos = FTok.Pos;
    switch (FTok.Kind) {
      case TTok::Integer:
        v.Kind = TValueKind::Integer;
        v.Int = FTok.Int;
        Advance();
        return v;
      case TTok::Float:
        v.Kind = TValueKind::Float;
        v.Float = FTok.Float;
        Advance();
        return v;
      case TTok::String:
        v.Kind = TValueKind::String;
        v.Str = FTok.Text;
        Advance();
        return v;
      case TTok::Binary:
        v.Kind = TValueKind::Binary;
        v.Bytes = std::move(FTok.Bytes);
        Advance();
        return v;
      case TTok::Ident:
        v.Kind = TValueKind::Ident;
        v.Str = FTok.Text;
        Advance();
        // A dotted name becomes one string, with any blanks around the points dropped.
        while (IsSymbol(".")) {
          Advance();
          v.Str += "." + ExpectIdent("a name");
        }
        return v;
      case TTok::Symbol:
        if (IsSymbol("[")) {
          v.Kind = TValueKind::Set;
          Advance();
          // Allows the empty set "[]". After a comma another element is required, so "[a,]" is
          // refused.
          if (!IsSymbol("]")) {
            for (;;) {
              v.Items.push_back(ExpectIdent("a set element"));
              if (IsSymbol("]")) break;
              Expect(",");
            }
          }
          Advance();
          return v;
        }
        if (IsSymbol("(")) {
          v.Kind = TValueKind::List;
          Advance();
          // Items stand side by side without commas: ('a' 'b') has two, but ('a' + 'b') has one,
          // because the lexer has already joined the pieces. End of file is not a string either,
          // so an unclosed list ends in the error below.
          while (!IsSymbol(")")) {
            if (FTok.Kind != TTok::String)
              Fail(FTok.Pos, "expected a string or ')' but found " + Describe(FTok));
            v.Items.push_back(FTok.Text);
            Advance();
          }
          Advance();
          return v;
        }
        break;
      case TTok::End:
        break;
    }
    Fail(FTok.Pos, "expected a value but found " + Describe(FTok));
  }

  TLexer FLexer;
  TToken FTok;
};

// Looks a name up without regard to case; null when the map does not hold it. The pointer refers
// into the map itself.
const TIdentMapEntry* FindIdent(const TIdentMap& map, std::string_view name) {
  for (const TIdentMapEntry& e : map)
    if (SameText(e.Name, name)) return &e;
  return nullptr;
}

const char* KindName(TValueKind k) {
  switch (k) {
    case TValueKind::Integer:
      return "an integer";
    case TValueKind::Float:
      return "a number";
    case TValueKind::String:
      return "a string";
    case TValueKind::Ident:
      return "an identifier";
    case TValueKind::Set:
      return "a set";
    case TValueKind::List:
      return "a list";
    case TValueKind::Binary:
      return "binary data";
  }
  return "a value";
}

// Checks the whole tree against the property tables, then builds it.
class TBuilder {
 public:
  // The root stays the caller's. One builder serves one tree: Check first, then Build on the same
  // nodes.
  TBuilder(TComponent* root) : FRoot(root) {}

  // Reports errors in names, classes and values before the build starts, and fills in node.Class
  // and node.Existing. Build and Apply use these results without testing them again, so it must
  // have succeeded first.
  void Check(TObjectNode& node) {
    // The root's name and class.
    bool classMatches = false;
    // The file may name the root's own class or any ancestor of it.
    for (const TClassInfo* c = &FRoot->ClassType(); c; c = c->Parent)
      if (SameText(c->Name, node.ClassName)) classMatches = true;
    if (!classMatches)
      Fail(node.ClassPos,
           Format("expected class %s but found '%s'", FRoot->ClassName().c_str(), node.ClassName.c_str()));
    // The actual class is used, not the one named, so properties added by a derived class are
    // accepted too.
    node.Class = &FRoot->ClassType();
    CheckName(node, nullptr);
    // Entered before the children, so that a child with the root's name is reported as a
    // duplicate.
    if (!node.Name.empty()) FNames.emplace(UpperCase(node.Name), node.Class);
    // The names of the whole tree are gathered before any property is checked, so a reference may
    // point to a component described further down.
    CollectNames(node.Children);
    CheckProperties(node);
    for (TObjectNode& child : node.Children) CheckObject(child);
  }

  // Works in the order root, children depth first, references, then the loading notifications. An
  // Exception before the notifications makes Undo run and is passed on as a parser error.
  void Build(TObjectNode& node) {
    try {
      FRoot->SetStateFlag(csLoading, true);
      FRoot->SetStateFlag(csReading, true);
      if (!node.Name.empty() && node.Name != FRoot->Name()) FRoot->SetName(node.Name);
      FLoaded.push_back(FRoot);
      ApplyProperties(*FRoot, node);
      for (TObjectNode& child : node.Children) BuildObject(child, FRoot);
      // References are set only now, when every component of the file exists and has its name.
      for (const TFixup& f : FFixups) f.Prop->SetObject(*f.Target, FindReference(f.Name));
    } catch (const EParserError&) {
      // This error already carries a position, so it goes on unchanged; the handler below adds one
      // to errors from setters and constructors, which know nothing of the file.
      Undo();
      throw;
    } catch (const Exception& e) {
      Undo();
      Fail(FCurrentPos, e.Message());
    }
    // Three separate passes, so that in every Loaded no component of the form is still marked as
    // reading, while all of them are still marked as loading. The order is that of FLoaded: a
    // parent comes before its children.
    for (TComponent* c : FLoaded) c->SetStateFlag(csReading, false);
    for (TComponent* c : FLoaded) c->Loaded();
    for (TComponent* c : FLoaded) c->SetStateFlag(csLoading, false);
  }

 private:
  struct TFixup {
    TObject* Target;
    const TPropInfo* Prop;
    std::string Name;
  };

  void CheckName(const TObjectNode& node, const TClassInfo* /*unused*/) {
    if (!node.Name.empty() && !IsValidIdent(node.Name))
      Fail(node.Pos, Format("'%s' is not a valid component name", node.Name.c_str()));
  }

  // Names must be unique across the whole file, not just among siblings, and differ in more than
  // case: Button1 and BUTTON1 collide. The class may be null here; CheckObject reports an unknown
  // one.
  void CollectNames(std::vector<TObjectNode>& nodes) {
    for (TObjectNode& n : nodes) {
      if (!n.Name.empty() && !FNames.emplace(UpperCase(n.Name), GetClass(n.ClassName)).second)
        Fail(n.Pos, Format("A component named %s already exists", n.Name.c_str()));
      CollectNames(n.Children);
    }
  }

  void CheckObject(TObjectNode& node) {
    CheckName(node, nullptr);
    node.Class = GetClass(node.ClassName);
    if (!node.Class) Fail(node.ClassPos, Format(SClassNotFound, node.ClassName.c_str()));
    if (!node.Name.empty()) {
      // A name the root already owns means that component is to be filled in, but only if its
      // class is exactly the one in the file; a derived class does not do.
      if (TComponent* existing = FRoot->FindComponent(node.Name)) {
        if (&existing->ClassType() != node.Class)
          Fail(node.Pos, Format("A component named %s already exists", node.Name.c_str()));
        node.Existing = existing;
      }
    }
    // A class without a factory can still appear in a file, as long as its component already
    // exists.
    if (!node.Existing && !node.Class->CreateComponent)
      Fail(node.ClassPos, Format("class %s cannot be created from a form file", node.ClassName.c_str()));
    CheckProperties(node);
    for (TObjectNode& child : node.Children) CheckObject(child);
  }

  // Follows a dotted path to the last property; every step before it must be a sub-object.
  const TPropInfo* Resolve(const TClassInfo& cls, const TAssignment& a, const TClassInfo** ownerClass) {
    const TClassInfo* current = &cls;
    for (size_t i = 0; i < a.Path.size(); ++i) {
      const TPropInfo* p = current->FindProperty(a.Path[i]);
      if (!p)
        Fail(a.Pos, Format("property %s does not exist in %s", a.Path[i].c_str(), current->Name.c_str()));
      if (i + 1 == a.Path.size()) {
        *ownerClass = current;
        return p;
      }
      // For Font.Style, Font must be an object property; the search for Style then goes on in the
      // class of that object, which is also returned as the owner class.
      if (p->Kind != tkClass) Fail(a.Pos, Format("property %s has no sub-properties", a.Path[i].c_str()));
      current = p->ObjectClass();
    }
    return nullptr;
  }

  void CheckProperties(const TObjectNode& node) {
    for (const TAssignment& a : node.Properties) {
      const TClassInfo* ownerClass = nullptr;
      const TPropInfo* p = Resolve(*node.Class, a, &ownerClass);
      CheckValue(*p, *ownerClass, a.Value);
    }
  }

  [[noreturn]] void Expected(const TValue& v, const char* what) {
    Fail(v.Pos, Format("expected %s but found %s", what, KindName(v.Kind)));
  }

  // Decides whether a value fits a property, one case for each property kind. Apply has matching
  // cases and relies on what is established here, so a change in one needs the same change in the
  // other.
  void CheckValue(const TPropInfo& p, const TClassInfo& ownerClass, const TValue& v) {
    switch (p.Kind) {
      case tkInteger:
        // Named constants are accepted only where the property has a table of them; without one an
        // identifier ends in the "expected an integer" error.
        if (v.Kind == TValueKind::Ident && p.Idents) {
          if (!FindIdent(*p.Idents, v.Str))
            Fail(v.Pos, Format("'%s' is not a known value of %s", v.Str.c_str(), p.Name.c_str()));
          return;
        }
        if (v.Kind != TValueKind::Integer) Expected(v, "an integer");
        // Hexadecimal up to $FFFFFFFF spells a bit pattern (colours), so it is accepted too.
        if (v.Int < std::numeric_limits<int32_t>::min() || v.Int > 0xFFFFFFFFLL)
          Fail(v.Pos, "integer out of range");
        return;
      case tkInt64:
        if (v.Kind != TValueKind::Integer) Expected(v, "an integer");
        return;
      case tkFloat:
        // A whole number is good enough for a floating property; Apply converts it.
        if (v.Kind != TValueKind::Integer && v.Kind != TValueKind::Float) Expected(v, "a number");
        return;
      case tkBoolean:
        if (v.Kind != TValueKind::Ident || (!SameText(v.Str, "True") && !SameText(v.Str, "False")))
          Fail(v.Pos, "expected True or False");
        return;
      case tkString:
        if (v.Kind != TValueKind::String) Expected(v, "a string");
        return;
      case tkEnumeration:
        if (v.Kind != TValueKind::Ident) Expected(v, "an identifier");
        if (p.Enum->IndexOf(v.Str) < 0)
          Fail(v.Pos, Format("'%s' is not a value of %s", v.Str.c_str(), p.Enum->Name.c_str()));
        return;
      case tkSet:
        if (v.Kind != TValueKind::Set) Expected(v, "a set");
        // Apply turns each element into one bit of a 64-bit word, so an index of 64 or more has no
        // place.
        for (const std::string& item : v.Items)
          if (p.Enum->IndexOf(item) < 0 || p.Enum->IndexOf(item) >= 64)
            Fail(v.Pos, Format("'%s' is not a value of %s", item.c_str(), p.Enum->Name.c_str()));
        return;
      case tkComponent: {
        if (v.Kind != TValueKind::Ident) Expected(v, "a component name");
        if (SameText(v.Str, "nil")) return;
        const TClassInfo* cls = ReferenceClass(v.Str);
        if (!cls) Fail(v.Pos, Format("component %s does not exist", v.Str.c_str()));
        if (!cls->InheritsFrom(*p.ObjectClass()))
          Fail(v.Pos, Format("%s is not a %s", v.Str.c_str(), p.ObjectClass()->Name.c_str()));
        return;
      }
      case tkMethod: {
        if (v.Kind != TValueKind::Ident) Expected(v, "a method name");
        if (SameText(v.Str, "nil")) return;
        const TMethodInfo* m = FRoot->ClassType().FindMethod(v.Str);
        if (!m)
          Fail(v.Pos, Format("method %s does not exist in %s", v.Str.c_str(), FRoot->ClassName().c_str()));
        // The types must be equal, as Apply binds the method without a further test.
        if (m->Type != p.EventType)
          Fail(v.Pos, Format("method %s does not fit event %s", v.Str.c_str(), p.Name.c_str()));
        return;
      }
      case tkBinary:
        if (v.Kind != TValueKind::Binary) Expected(v, "binary data");
        // Decoded once into a scratch object of the same class, so corrupt data is refused
        // before anything changes.
        if (ownerClass.CreatePersistent) {
          // The scratch object lives only for this trial and is freed on failure too. Apply
          // decodes the bytes again into the real object.
          std::unique_ptr<TPersistent> scratch(ownerClass.CreatePersistent());
          TBytesView stream(v.Bytes.data(), static_cast<int64_t>(v.Bytes.size()));
          try {
            p.ReadData(*scratch, stream);
          } catch (const Exception& e) {
            Fail(v.Pos, e.Message());
          }
        }
        return;
      case tkStrings:
        if (v.Kind != TValueKind::List) Expected(v, "a list of strings");
        return;
      case tkClass:
        Fail(v.Pos, Format("property %s is an object; set its properties as %s.Name", p.Name.c_str(),
                           p.Name.c_str()));
    }
  }

  // Finds the class behind a reference while the components may not exist yet: first the root,
  // then the names in the file, then what the root already owns.
  const TClassInfo* ReferenceClass(const std::string& name) {
    if (!FRoot->Name().empty() && SameText(name, FRoot->Name())) return &FRoot->ClassType();
    if (const auto it = FNames.find(UpperCase(name)); it != FNames.end()) return it->second;
    if (TComponent* c = FRoot->FindComponent(name)) return &c->ClassType();
    return nullptr;
  }

  // The build's counterpart of ReferenceClass, returning the component itself. It searches the
  // root alone, which is why BuildObject creates components at every depth with the root as
  // argument.
  TComponent* FindReference(const std::string& name) {
    if (SameText(name, "nil")) return nullptr;
    if (SameText(name, FRoot->Name())) return FRoot;
    return FRoot->FindComponent(name);
  }

  void BuildObject(TObjectNode& node, TComponent* parent) {
    FCurrentPos = node.Pos;
    TComponent* c = node.Existing;
    if (!c) {
      c = node.Class->CreateComponent(FRoot);
      // Noted at once, before any setter can throw, so that Undo finds it.
      FCreated.push_back(c);
    }
    c->SetStateFlag(csLoading, true);
    c->SetStateFlag(csReading, true);
    FLoaded.push_back(c);
    if (!node.Name.empty()) c->SetName(node.Name);
    // Nesting in the file is expressed here, not through the factory's argument. The parent is set
    // before the properties, and the children follow after them.
    c->SetParentComponent(parent);
    ApplyProperties(*c, node);
    for (TObjectNode& child : node.Children) BuildObject(child, c);
  }

  // Walks each path again, this time through live objects, and hands the last property to Apply.
  void ApplyProperties(TComponent& component, const TObjectNode& node) {
    for (const TAssignment& a : node.Properties) {
      FCurrentPos = a.Value.Pos;
      TObject* target = &component;
      const TPropInfo* p = nullptr;
      const TClassInfo* cls = &component.ClassType();
      for (size_t i = 0; i < a.Path.size(); ++i) {
        p = cls->FindProperty(a.Path[i]);
        if (i + 1 < a.Path.size()) {
          target = p->GetObject(*target);
          // The check knows only the declared classes; whether the sub-object is really there
          // shows only now.
          if (!target) Fail(a.Pos, Format("property %s is not set", a.Path[i].c_str()));
          // The object's actual class, which may be derived from the declared one.
          cls = &target->ClassType();
        }
      }
      Apply(component, *target, *p, a.Value);
    }
  }

  // Stores one checked value. It has no error messages of its own, because CheckValue has already
  // refused what does not fit.
  void Apply(TComponent& component, TObject& target, const TPropInfo& p, const TValue& v) {
    switch (p.Kind) {
      case tkInteger:
        if (v.Kind == TValueKind::Ident) {
          p.SetOrd(target, FindIdent(*p.Idents, v.Str)->Value);
          return;
        }
        // Narrowing through 32 bits turns a bit pattern into the signed value: $FFFFFFFF is
        // 4294967295 as read and becomes -1, while -5 stays -5.
        p.SetOrd(target, static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v.Int))));
        return;
      case tkInt64:
        p.SetOrd(target, v.Int);
        return;
      case tkFloat:
        p.SetFloat(target, v.Kind == TValueKind::Integer ? static_cast<double>(v.Int) : v.Float);
        return;
      case tkBoolean:
        p.SetOrd(target, SameText(v.Str, "True") ? 1 : 0);
        return;
      case tkString:
        p.SetStr(target, v.Str);
        return;
      case tkEnumeration:
        p.SetOrd(target, p.Enum->IndexOf(v.Str));
        return;
      case tkSet: {
        uint64_t bits = 0;
        // Elements with indexes 0 and 2 give binary 101, that is 5. Naming an element twice
        // changes nothing.
        for (const std::string& item : v.Items) bits |= uint64_t{1} << p.Enum->IndexOf(item);
        p.SetOrd(target, static_cast<int64_t>(bits));
        return;
      }
      case tkComponent:
        // The component may come later in the file, so the name is kept until Build has created
        // everything.
        FFixups.push_back({&target, &p, v.Str});
        return;
      case tkMethod:
        if (SameText(v.Str, "nil")) {
          p.SetEvent(target, std::any());
          component.SetEventHandlerName(p.Name, std::string());
          return;
        }
        {
          const TMethodInfo* m = FRoot->ClassType().FindMethod(v.Str);
          p.SetEvent(target, m->Bind(*FRoot));
          // The name is recorded in its registered spelling, not the file's, and only for the
          // component's own events: an event of a sub-object would otherwise be filed under a name
          // that belongs to the component.
          if (&target == &component) component.SetEventHandlerName(p.Name, m->Name);
        }
        return;
      case tkBinary: {
        TBytesView stream(v.Bytes.data(), static_cast<int64_t>(v.Bytes.size()));
        p.ReadData(target, stream);
        return;
      }
      case tkStrings:
        p.SetList(target, v.Items);
        return;
      // Not reached after a successful check, which refuses a value given to an object property as
      // a whole.
      case tkClass:
        return;
    }
  }

  void Undo() {
    // Newest first, so children go before the parents they were placed in.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
    FRoot->SetStateFlag(csLoading, false);
    FRoot->SetStateFlag(csReading, false);
    // FLoaded still lists the components just deleted. They are told apart by address, so that the
    // flags are cleared only on the root and on components that existed before.
    const std::unordered_set<TComponent*> created(FCreated.begin(), FCreated.end());
    for (TComponent* c : FLoaded)
      if (!created.contains(c)) {
        c->SetStateFlag(csLoading, false);
        c->SetStateFlag(csReading, false);
      }
  }

  // Not owned. Created components hang from it, and event methods are looked up in its class and
  // bound to it.
  TComponent* FRoot;
  std::unordered_map<std::string, const TClassInfo*> FNames;  // by upper-case name
  std::vector<TComponent*> FCreated;
  // The root, then reused and new components alike, in file order.
  std::vector<TComponent*> FLoaded;
  std::vector<TFixup> FFixups;
  // Where the build has got to, for errors raised by code that has no position of its own.
  TPos FCurrentPos;
};

// Standard exceptions out of the parser, a property or a picture become the reader's own error.
template <typename F>
auto AsParserErrors(F&& read) {
  try {
    return read();
  } catch (const Exception&) {
    // The first handler keeps the framework's own errors, EParserError among them, from being
    // rewrapped by the ones below.
    throw;
  } catch (const std::bad_alloc&) {
    throw EParserError("Not enough memory to read the form file");
  } catch (const std::exception& e) {
    throw EParserError(std::string("Form file cannot be read: ") + e.what());
  }
}

// The size is tested before the parser is made, since its constructor already reads the first
// token.
TObjectNode Parse(std::string_view text) {
  if (text.size() > kMaxTextSize) throw EParserError("Form file too large");
  TParser parser(text);
  return parser.ParseFile();
}

}  // namespace

// The tree is parsed and checked in full before the build touches Root.
void ReadComponentText(std::string_view text, TComponent* Root) {
  AsParserErrors([&] {
    TObjectNode tree = Parse(text);
    TBuilder builder(Root);
    builder.Check(tree);
    builder.Build(tree);
  });
}

// Like ReadComponentText, but the root comes from the class the file names, so that class must be
// registered and have a factory.
static TComponent* CreateComponentFromTree(std::string_view text, TComponent* Owner) {
  TObjectNode tree = Parse(text);
  const TClassInfo* cls = GetClass(tree.ClassName);
  if (!cls) Fail(tree.ClassPos, Format(SClassNotFound, tree.ClassName.c_str()));
  if (!cls->CreateComponent)
    Fail(tree.ClassPos, Format("class %s cannot be created from a form file", tree.ClassName.c_str()));
  // Created without an owner and held here, so a failure in the check or the build deletes it.
  std::unique_ptr<TComponent> root(cls->CreateComponent(nullptr));
  TBuilder builder(root.get());
  builder.Check(tree);
  // The owner is told only of a fully read component.
  builder.Build(tree);
  // Released only after the insertion, so the component is still freed if that throws. With a null
  // Owner the caller has to delete the result.
  if (Owner) Owner->InsertComponent(root.get());
  return root.release();
}

TComponent* CreateComponentFromText(std::string_view text, TComponent* Owner) {
  return AsParserErrors([&] { return CreateComponentFromTree(text, Owner); });
}

// Loads the whole file first. The text is a view into the stream's memory, so the stream must stay
// alive until reading is done. Errors in opening the file are raised outside AsParserErrors and
// arrive as they are.
void ReadComponentFile(const std::string& fileName, TComponent* Root) {
  TMemoryStream stream;
  stream.LoadFromFile(fileName);
  ReadComponentText(
      std::string_view(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())),
      Root);
}

// Same path as for a file, with the resource's bytes as the text; the stream again has to outlive
// the call.
void ReadComponentResource(HINSTANCE Instance, const std::string& ResName, TComponent* Root) {
  TResourceStream stream(Instance, ResName, RT_RCDATA);
  ReadComponentText(
      std::string_view(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())),
      Root);
}

}  // namespace nyx
