// The form file writer: a component, its stored properties that differ from their defaults
// (sub-objects as dotted paths), then its children as GetChildren lists them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/text/TextCodec.h"
#include "platform/ui/Streams.h"
#include "platform/ui/formfile/FormFile.h"

namespace nyx {

namespace {

// Printable ASCII in quotes, every other character as #code.
std::string QuoteString(std::string_view s) {
  // The empty string needs its own case: the loop below opens quotes only at a printable
  // character, so it would return no text at all.
  if (s.empty()) return "''";
  std::string out;
  bool inQuotes = false;
  for (size_t i = 0; i < s.size();) {
    // Bytes that are not UTF-8 are written as the codes of their values, so nothing is lost.
    const uint32_t cp = NextUtf8(s, i, TUtfMalformed::Bytes);
    // A run of printable characters shares one pair of quotes, and a code closes the run first.
    // It's followed by a line feed becomes 'It''s'#10, with the inner quote doubled.
    if (cp >= ' ' && cp < 0x7F) {
      if (!inQuotes) out += '\'';
      inQuotes = true;
      if (cp == '\'') out += '\'';
      out += static_cast<char>(cp);
    } else {
      if (inQuotes) out += '\'';
      inQuotes = false;
      out += '#';
      out += std::to_string(cp);
    }
  }
  if (inQuotes) out += '\'';
  return out;
}

// Tries rising precision until strtod gives v back: 0.1 stops at one digit, while 12 fails as
// 1e+01 and stops at two.
std::string FloatText(double v) {
  char buffer[40];
  // The shortest text that reads back to the same double.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
    if (std::strtod(buffer, nullptr) == v) break;
  }
  std::string text = buffer;
  // A whole number gets a fraction so that it still reads as a float: 12 becomes 12.0, while 1e+02
  // already has its exponent and stays as it is.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// The first identifier mapped to v wins; a value without one, or a property without a map, is
// written in decimal.
std::string IntegerText(const TPropInfo& p, int64_t v) {
  if (p.Idents)
    for (const TIdentMapEntry& e : *p.Idents)
      if (e.Value == v) return e.Name;
  return std::to_string(v);
}

// Builds the text of one component tree in FOut by recursion. An exception leaves FOut half
// written, so the text is only for use after WriteComponent has returned.
class TWriter {
 public:
  explicit TWriter(TComponent* root) : FRoot(root) {}

  void WriteComponent(TComponent* c, int depth) {
    // What the reader would refuse is not written: a child listed twice, or nesting deeper
    // than the reader accepts (a GetChildren that loops).
    if (depth > kMaxWriteDepth) throw EWriteError("Components nested too deeply");
    if (std::find(FWritten.begin(), FWritten.end(), c) != FWritten.end())
      throw EWriteError(Format("Component %s is listed twice", c->Name().c_str()));
    // Recorded before the children are visited, so a component that turns up again among its own
    // descendants is refused too.
    FWritten.push_back(c);
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    FOut += indent + "object ";
    if (!c->Name().empty()) FOut += c->Name() + ": ";
    FOut += c->ClassName() + "\n";
    // The flag stays set while the properties and all children are written, and is cleared on both
    // the normal and the throwing path.
    c->SetStateFlag(csWriting, true);
    try {
      WriteProperties(*c, c, "", indent + "  ");
      c->GetChildren([&](TComponent* child) { WriteComponent(child, depth + 1); }, FRoot);
    } catch (...) {
      c->SetStateFlag(csWriting, false);
      throw;
    }
    c->SetStateFlag(csWriting, false);
    FOut += indent + "end\n";
  }

  // Moves the text out, so it is meant to be called once, at the end.
  std::string Text() { return std::move(FOut); }

 private:
  // The root and what it owns, or what has no owner, go by their bare name; a component of another
  // owner gets that owner's name and a dot in front.
  std::string ReferenceName(TComponent* ref) {
    if (ref == FRoot) return FRoot->Name();
    if (ref->Owner() == FRoot || !ref->Owner()) return ref->Name();
    return ref->Owner()->Name() + "." + ref->Name();
  }

  // Plain values are written when they differ from their default; the other kinds ask IsStored.
  // The prefix carries the dotted path of the enclosing sub-objects and is empty for the component
  // itself.
  void WriteProperties(TObject& o, TComponent* component, const std::string& prefix,
                       const std::string& indent) {
    for (const TPropInfo* p : o.ClassType().AllProperties()) {
      const std::string name = prefix + p->Name;
      const std::string head = indent + name + " = ";
      switch (p->Kind) {
        case tkInteger:
        case tkInt64:
          if (p->DiffersFromDefault(o)) FOut += head + IntegerText(*p, p->GetOrd(o)) + "\n";
          break;
        case tkFloat:
          if (p->DiffersFromDefault(o)) FOut += head + FloatText(p->GetFloat(o)) + "\n";
          break;
        case tkBoolean:
          if (p->DiffersFromDefault(o)) FOut += head + (p->GetOrd(o) ? "True" : "False") + "\n";
          break;
        case tkString:
          if (p->DiffersFromDefault(o)) FOut += head + QuoteString(p->GetStr(o)) + "\n";
          break;
        case tkEnumeration:
          if (p->DiffersFromDefault(o)) {
            const int64_t v = p->GetOrd(o);
            // Checked before v indexes Names: with three names, 0 to 2 pass and 3 throws.
            if (v < 0 || v >= static_cast<int64_t>(p->Enum->Names.size()))
              throw EWriteError(
                  Format("Property %s holds no value of %s", name.c_str(), p->Enum->Name.c_str()));
            FOut += head + p->Enum->Names[static_cast<size_t>(v)] + "\n";
          }
          break;
        case tkSet:
          if (p->DiffersFromDefault(o)) {
            const uint64_t bits = static_cast<uint64_t>(p->GetOrd(o));
            std::string text = "[";
            // Bit i stands for name i, so bits 5 with names A, B, C gives [A, C]. The limit of 64
            // keeps the shift defined.
            for (size_t i = 0; i < p->Enum->Names.size() && i < 64; ++i)
              if (bits & (uint64_t{1} << i)) {
                if (text.size() > 1) text += ", ";
                text += p->Enum->Names[i];
              }
            FOut += head + text + "]\n";
          }
          break;
        case tkClass:
          // The sub-object's properties stay at the same indent, told apart by their path. Passing
          // no component means that events inside a sub-object are not written.
          if (p->IsStored(o))
            if (TObject* sub = p->GetObject(o)) WriteProperties(*sub, nullptr, name + ".", indent);
          break;
        case tkComponent:
          // A reference that is null, not a component or nameless is left out, as there is no name
          // to write.
          if (p->IsStored(o))
            if (auto* ref = dynamic_cast<TComponent*>(p->GetObject(o)); ref && !ref->Name().empty())
              FOut += head + ReferenceName(ref) + "\n";
          break;
        case tkMethod:
          // Only events a form file or a designer bound by name can be written back.
          if (component && p->IsStored(o) && p->EventAssigned(o)) {
            const std::string handler = component->EventHandlerName(p->Name);
            if (!handler.empty()) FOut += head + handler + "\n";
          }
          break;
        case tkBinary:
          if (p->IsStored(o) && p->HasData(o)) {
            TMemoryStream data;
            p->WriteData(o, data);
            WriteBinary(head, indent, data.Bytes());
          }
          break;
        case tkStrings:
          if (p->IsStored(o)) {
            // Each string goes on its own line, with the closing bracket right after the last; an
            // empty list gives ().
            FOut += head + "(";
            for (const std::string& s : p->GetList(o)) FOut += "\n" + indent + "  " + QuoteString(s);
            FOut += ")\n";
          }
          break;
      }
    }
  }

  void WriteBinary(const std::string& head, const std::string& indent, const std::vector<uint8_t>& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    FOut += head + "{";
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Starts a new line before every 32 bytes, so a full row has 64 hex digits; no bytes give
      // {}.
      if (i % 32 == 0) FOut += "\n" + indent + "  ";
      FOut += kHex[bytes[i] >> 4];
      FOut += kHex[bytes[i] & 15];
    }
    FOut += "}\n";
  }

  static constexpr int kMaxWriteDepth = 64;
  TComponent* FRoot;
  std::string FOut;
  // Never shrinks during a run, so a component listed under two different parents is caught as
  // well.
  std::vector<TComponent*> FWritten;
};

}  // namespace

std::string WriteComponentText(TComponent* Root) {
  TWriter writer(Root);
  writer.WriteComponent(Root, 0);
  std::string text = writer.Text();
  // What is written must read back.
  if (text.size() > kMaxFormFileSize)
    throw EWriteError(Format("Form file too large to write: %zu bytes, at most %zu can be read back",
                             text.size(), kMaxFormFileSize));
  return text;
}

void WriteComponentFile(const std::string& fileName, TComponent* Root) {
  // The whole text is built before the file is opened, so a component that can't be written throws
  // without touching a file already there.
  const std::string text = WriteComponentText(Root);
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace nyx
