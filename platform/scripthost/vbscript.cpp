/*
 * Runs a small subset of VBScript, line by line, against a ScriptHost. RunScript decodes the file,
 * cuts it into lines and gives each to one Interpreter, which tokenizes it, tracks the If blocks
 * and evaluates expressions while parsing them, with no syntax tree in between. Failures travel up
 * as an ActionResult, empty for success, and RunScript decides whether one ends the script or is
 * noted for Err. Variables, open blocks, the resume mode and the noted error last from line to
 * line, so lines must be run in order.
 */
#include "platform/scripthost/vbscript.h"

#include <unordered_map>

#include "platform/scripthost/script_text.h"
#include "platform/scripthost/script_tokens.h"

namespace nubo::scripthost {
namespace {

// The language's runtime and compile error numbers used here.
ScriptFailure SyntaxError() { return {1002, "Syntax error"}; }
ScriptFailure ExpectedEnd() { return {1014, "Expected 'End'"}; }
ScriptFailure ExpectedThen() { return {1017, "Expected 'Then'"}; }
ScriptFailure NameRedefined() { return {1041, "Name redefined"}; }
ScriptFailure ObjectRequired() { return {424, "Object required"}; }
ScriptFailure NoSuchMethod() { return {438, "Object doesn't support this property or method"}; }
ScriptFailure WrongArgumentCount() { return {450, "Wrong number of arguments or invalid property assignment"}; }
ScriptFailure CannotCreateObject() { return {429, "ActiveX component can't create object"}; }
ScriptFailure TypeMismatch() { return {13, "Type mismatch"}; }
ScriptFailure InvalidArgument() { return {5, "Invalid procedure call or argument"}; }

// Parentheses and Not nest at most this deep; deeper is a syntax error, not a deep stack.
constexpr int kMaxNesting = 32;
// If blocks nest at most this deep.
constexpr size_t kMaxBlocks = 256;

// Objects carry no state of their own, so a variable holds just the kind, and two objects created
// from one id are interchangeable.
enum class ObjectKind { Nothing, WScript, FileSystem, Shell, Err };

// A tagged value: type tells which field counts, and the others keep their defaults. Empty is what
// a variable yields before an object is set, and it converts to "", 0 or False.
struct Value {
  enum class Type { Empty, String, Number, Boolean, Object } type = Type::Empty;
  std::string text;
  int64_t number = 0;
  bool boolean = false;
  ObjectKind object = ObjectKind::Nothing;

  static Value Boolean(bool b) { return Value{Type::Boolean, {}, 0, b, ObjectKind::Nothing}; }
  static Value Number(int64_t n) { return Value{Type::Number, {}, n, false, ObjectKind::Nothing}; }
  static Value String(std::string s) { return Value{Type::String, std::move(s), 0, false, ObjectKind::Nothing}; }
  static Value Object(ObjectKind kind) { return Value{Type::Object, {}, 0, false, kind}; }
};

// Names that cannot be declared or assigned.
bool IsReserved(const std::string& name) {
  // Compared with names the tokenizer has lower-cased, so entries must be lower case. err and
  // wscript are listed to keep them from being variables; code that accepts them as objects asks
  // IsBuiltInObject first.
  static const char* const kReserved[] = {
      "on", "error", "resume", "next",   "goto", "dim", "set", "nothing", "true", "false",   "call",        "rem",
      "if", "then",  "else",   "elseif", "end",  "not", "and", "or",      "err",  "wscript", "createobject"};
  for (const char* word : kReserved) {
    if (name == word) return true;
  }
  return false;
}

// The objects a statement or expression can name without declaring them.
bool IsBuiltInObject(const std::string& name) { return name == "wscript" || name == "err"; }

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A reading position within a range of tokens that it refers to without owning, so the vector must
// outlive it. The range lets RunIf hand one branch of a single-line If to RunStatement, which then
// meets the end of its tokens where the branch ends.
class Cursor {
 public:
  explicit Cursor(const std::vector<Token>& tokens, size_t begin = 0, size_t end = SIZE_MAX)
      : tokens_(tokens), pos_(begin), end_(end < tokens.size() ? end : tokens.size()) {}
  bool AtEnd() const { return pos_ >= end_; }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[pos_]; }
  // Unchecked: the caller must already have seen, by Peek or AtEnd, that a token is there.
  const Token& Take() { return tokens_[pos_++]; }
  size_t position() const { return pos_; }
  bool PeekName(const char* lowerName) const {
    return !AtEnd() && tokens_[pos_].kind == TokenKind::Name && tokens_[pos_].text == lowerName;
  }
  bool TakeName(const char* lowerName) {
    if (!PeekName(lowerName)) return false;
    ++pos_;
    return true;
  }
  bool TakePunct(std::string_view mark) {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::Punct || tokens_[pos_].text != mark) return false;
    ++pos_;
    return true;
  }
  // A name that can stand for a variable.
  const Token* TakeVariableName() {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::Name || IsReserved(tokens_[pos_].text)) return nullptr;
    return &tokens_[pos_++];
  }
  // The position of the first name `lowerName` from here on, or the end.
  size_t Find(const char* lowerName) const {
    // Looks at Name tokens only, so a "then" or "else" inside a string literal is not mistaken for
    // the keyword.
    for (size_t i = pos_; i < end_; ++i) {
      if (tokens_[i].kind == TokenKind::Name && tokens_[i].text == lowerName) return i;
    }
    return end_;
  }
  const std::vector<Token>& tokens() const { return tokens_; }
  size_t end() const { return end_; }

 private:
  const std::vector<Token>& tokens_;
  size_t pos_;
  size_t end_;
};

// One open If block. A branch runs when the lines around the block run and no branch before it
// was taken.
struct Block {
  // Fixed when the block opens: whether the line holding the If was itself running.
  bool outerRuns = false;
  // Also set by Else and by a condition that failed, so it does not prove that some condition was
  // true.
  bool taken = false;
  bool runs = false;
  bool sawElse = false;
};

class Interpreter {
 public:
  explicit Interpreter(ScriptHost& host) : host_(host) {}

  bool resumeNext() const { return resumeNext_; }
  bool blockOpen() const { return !blocks_.empty(); }
  ActionResult RunLine(std::string_view line);
  // The error of a line under On Error Resume Next, for Err.
  void NoteSkipped(const ScriptFailure& failure) { err_ = failure; }

 private:
  // The innermost block is enough to ask, because its runs is false whenever the lines around it
  // do not run.
  bool Runs() const { return blocks_.empty() || blocks_.back().runs; }
  ActionResult RunStatement(Cursor& cursor);
  ActionResult RunIf(Cursor& cursor);
  ActionResult RunElseIf(Cursor& cursor);
  ActionResult RunElse(Cursor& cursor);
  ActionResult RunEnd(Cursor& cursor);
  ActionResult OpenBlock(bool outerRuns, bool taken);
  ActionResult RunOnError(Cursor& cursor);
  ActionResult RunDim(Cursor& cursor);
  ActionResult RunSet(Cursor& cursor);
  ActionResult RunCall(Cursor& cursor);
  ActionResult Invoke(ObjectKind object, const std::string& member, const std::vector<Value>& args, Value& out);

  // The condition up to Then; `truth` is set when it could be told.
  ActionResult ParseCondition(Cursor& cursor, bool& truth);
  ActionResult ParseExpression(Cursor& cursor, int depth, Value& out);
  ActionResult ParseLogical(Cursor& cursor, int depth, bool isAnd, Value& out);
  ActionResult ParseNot(Cursor& cursor, int depth, Value& out);
  ActionResult ParseComparison(Cursor& cursor, int depth, Value& out);
  ActionResult ParseOperand(Cursor& cursor, int depth, Value& out);
  ActionResult ParseArguments(Cursor& cursor, int depth, std::vector<Value>& args);
  ActionResult ParseObjectExpression(Cursor& cursor, ObjectKind& out);
  ActionResult CreateObject(const Value& progId, ObjectKind& out);
  ActionResult ResolveObject(const std::string& name, ObjectKind& out);

  ScriptHost& host_;
  bool resumeNext_ = false;
  // The failure noted last under On Error Resume Next. A line that succeeds leaves it in place, so
  // a script can test Err several lines later.
  std::optional<ScriptFailure> err_;
  std::vector<Block> blocks_;
  // Keyed by lower-cased name. Only Dim and Set write here, so an entry is either Empty or an
  // object.
  std::unordered_map<std::string, Value> variables_;
};

ActionResult ToText(const Value& value, std::string& out) {
  switch (value.type) {
    case Value::Type::Empty:
      out.clear();
      return std::nullopt;
    case Value::Type::String:
      out = value.text;
      return std::nullopt;
    case Value::Type::Number:
      out = std::to_string(value.number);
      return std::nullopt;
    case Value::Type::Boolean:
      out = value.boolean ? "True" : "False";
      return std::nullopt;
    case Value::Type::Object:
      break;
  }
  return TypeMismatch();
}

// A decimal text of at most ten digits as a number.
ActionResult NumberFromText(const std::string& text, int64_t& out) {
  // Ten digits are enough for the largest number allowed, 2147483647, and cannot overflow 64 bits.
  // "2147483648" passes this test and is refused below as an overflow. Leading zeros count towards
  // the ten, and a sign or a blank is a mismatch.
  if (text.empty() || text.size() > 10) return TypeMismatch();
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return TypeMismatch();
    n = n * 10 + (c - '0');
  }
  if (n > static_cast<int64_t>(kMaxScriptNumber)) return {{6, "Overflow"}};
  out = n;
  return std::nullopt;
}

// The value as the language's numbers see it: True is -1.
ActionResult ToNumber(const Value& value, int64_t& out) {
  switch (value.type) {
    case Value::Type::Empty:
      out = 0;
      return std::nullopt;
    case Value::Type::Number:
      out = value.number;
      return std::nullopt;
    case Value::Type::Boolean:
      out = value.boolean ? -1 : 0;
      return std::nullopt;
    case Value::Type::String:
      return NumberFromText(value.text, out);
    case Value::Type::Object:
      break;
  }
  return TypeMismatch();
}

// The texts true and false are taken in any letter case. Another text must be a number, so "0" is
// False, "7" is True and "yes" is a type mismatch.
ActionResult ToBoolean(const Value& value, bool& out) {
  if (value.type == Value::Type::Boolean) {
    out = value.boolean;
    return std::nullopt;
  }
  if (value.type == Value::Type::String) {
    const std::string lower = LowerAscii(value.text);
    if (lower == "true" || lower == "false") {
      out = lower == "true";
      return std::nullopt;
    }
  }
  int64_t n = 0;
  if (ActionResult failure = ToNumber(value, n)) return failure;
  out = n != 0;
  return std::nullopt;
}

ActionResult ToMilliseconds(const Value& value, uint32_t& out) {
  int64_t n = 0;
  if (value.type == Value::Type::Object) return TypeMismatch();
  if (ActionResult failure = ToNumber(value, n)) return failure;
  // True is -1 in the language: no valid duration.
  if (n < 0) return InvalidArgument();
  // Literals and numeric texts are held to 2147483647, and And, Or and Not on such numbers do not
  // exceed it, so the cast keeps the value.
  out = static_cast<uint32_t>(n);
  return std::nullopt;
}

// Checks the type alone and hands no value back. A text is refused even when it reads "True".
ActionResult ToFlag(const Value& value) {
  if (value.type == Value::Type::Boolean || value.type == Value::Type::Number || value.type == Value::Type::Empty)
    return std::nullopt;
  return TypeMismatch();
}

// Texts compare by their code units; anything else by number.
ActionResult Compare(const Value& left, const std::string& mark, const Value& right, Value& out) {
  int order = 0;
  // Two texts are not turned into numbers: "10" < "9" is True by the first character, while "10" <
  // 9 is False because one side is a number. Against a number True counts as -1, so True = 1 is
  // False.
  if (left.type == Value::Type::String && right.type == Value::Type::String) {
    order = left.text < right.text ? -1 : left.text > right.text ? 1 : 0;
  } else {
    int64_t a = 0, b = 0;
    if (ActionResult failure = ToNumber(left, a)) return failure;
    if (ActionResult failure = ToNumber(right, b)) return failure;
    order = a < b ? -1 : a > b ? 1 : 0;
  }
  bool result = false;
  if (mark == "=") result = order == 0;
  else if (mark == "<>") result = order != 0;
  else if (mark == "<") result = order < 0;
  else if (mark == ">") result = order > 0;
  else if (mark == "<=") result = order <= 0;
  else result = order >= 0;
  // ParseComparison passes the same object as left and out, so out may be written only after both
  // sides have been read.
  out = Value::Boolean(result);
  return std::nullopt;
}

// And / Or: logical on two Booleans, bitwise on numbers, as in the language.
ActionResult Combine(const Value& left, bool isAnd, const Value& right, Value& out) {
  // One Boolean with a number takes the bitwise way below: True And 6 is -1 & 6, which is 6.
  if (left.type == Value::Type::Boolean && right.type == Value::Type::Boolean) {
    out = Value::Boolean(isAnd ? left.boolean && right.boolean : left.boolean || right.boolean);
    return std::nullopt;
  }
  // Needed before the conversions, since ToNumber would accept a text of digits.
  if (left.type == Value::Type::String || right.type == Value::Type::String) return TypeMismatch();
  int64_t a = 0, b = 0;
  if (ActionResult failure = ToNumber(left, a)) return failure;
  if (ActionResult failure = ToNumber(right, b)) return failure;
  out = Value::Number(isAnd ? (a & b) : (a | b));
  return std::nullopt;
}

// Decides what kind of line this is. The If words are handled before the test of Runs, because
// blocks must be counted even in a branch that is passed over; otherwise the End If of an inner
// block would close the outer one.
ActionResult Interpreter::RunLine(std::string_view line) {
  TokenizedLine tokenized = TokenizeLine(line);
  // A line that does not run is not looked at beyond its If structure.
  if (tokenized.error) return Runs() ? tokenized.error : std::nullopt;
  if (tokenized.tokens.empty()) return std::nullopt;
  Cursor cursor(tokenized.tokens);
  if (cursor.TakeName("if")) return RunIf(cursor);
  if (cursor.TakeName("elseif")) return RunElseIf(cursor);
  if (cursor.TakeName("else")) return RunElse(cursor);
  if (cursor.PeekName("end")) {
    cursor.Take();
    return RunEnd(cursor);
  }
  if (!Runs()) return std::nullopt;
  return RunStatement(cursor);
}

// Reached only for code that runs: an ordinary line or the chosen branch of a single-line If.
// Whatever does not begin with On, Dim or Set is taken as a method call.
ActionResult Interpreter::RunStatement(Cursor& cursor) {
  if (cursor.TakeName("on")) return RunOnError(cursor);
  if (cursor.TakeName("dim")) return RunDim(cursor);
  if (cursor.TakeName("set")) return RunSet(cursor);
  return RunCall(cursor);
}

// taken is also the starting value of runs, so it must not be true when outerRuns is false. RunIf
// keeps to that.
ActionResult Interpreter::OpenBlock(bool outerRuns, bool taken) {
  if (blocks_.size() >= kMaxBlocks) return SyntaxError();
  blocks_.push_back(Block{outerRuns, taken, taken, false});
  return std::nullopt;
}

ActionResult Interpreter::ParseCondition(Cursor& cursor, bool& truth) {
  Value condition;
  if (ActionResult failure = ParseExpression(cursor, 0, condition)) return failure;
  // The expression parser stops at the first token it cannot use, so the stray b in "If a b Then"
  // shows up here as a missing Then.
  if (!cursor.TakeName("then")) return ExpectedThen();
  return ToBoolean(condition, truth);
}

// If c Then (a block when nothing follows Then) | If c Then statement [Else statement]
ActionResult Interpreter::RunIf(Cursor& cursor) {
  const size_t then = cursor.Find("then");
  // Without a Then, Find gives the end, so then + 1 lies past it and the line does not count as a
  // block.
  const bool block = then + 1 == cursor.end();
  // A block that is passed over is opened only so that its End If has something to close. Its
  // condition is not evaluated, so it can neither fail nor call the host.
  if (!Runs()) return block ? OpenBlock(false, false) : std::nullopt;
  bool truth = false;
  ActionResult failure = ParseCondition(cursor, truth);
  if (failure) {
    // Resumed, the script goes on with the next statement: the first of the block.
    if (block) {
      // Marked as taken, so the first branch runs and any ElseIf or Else after it is passed over.
      if (ActionResult full = OpenBlock(true, true)) return full;
    }
    return failure;
  }
  if (block) return OpenBlock(true, truth);
  // The cursor now stands after Then. Without an Else this is the end, and the first branch gets
  // all remaining tokens.
  const size_t otherwise = cursor.Find("else");
  if (otherwise == cursor.position()) return SyntaxError();
  Cursor chosen = truth ? Cursor(cursor.tokens(), cursor.position(), otherwise)
                        : Cursor(cursor.tokens(), otherwise + 1, cursor.end());
  // A false condition without an Else leaves nothing to do. This must come before the AtEnd test,
  // which would call the absent branch a syntax error.
  if (!truth && otherwise == cursor.end()) return std::nullopt;
  // Only the chosen branch is looked at; the other is not parsed. A second If on the same line is
  // not accepted.
  if (chosen.AtEnd() || chosen.PeekName("if")) return SyntaxError();
  return RunStatement(chosen);
}

ActionResult Interpreter::RunElseIf(Cursor& cursor) {
  if (blocks_.empty() || blocks_.back().sawElse) return SyntaxError();
  Block& current = blocks_.back();
  // Either the whole block is passed over or an earlier branch was taken. The condition is left
  // unevaluated, and clearing runs ends the branch above this line.
  if (!current.outerRuns || current.taken) {
    current.runs = false;
    return std::nullopt;
  }
  if (cursor.Find("then") + 1 != cursor.end()) return ExpectedThen();
  bool truth = false;
  if (ActionResult failure = ParseCondition(cursor, truth)) {
    // As for a failed If: a resumed script goes on inside this branch and skips the later ones.
    current.taken = current.runs = true;
    return failure;
  }
  current.taken = current.runs = truth;
  return std::nullopt;
}

ActionResult Interpreter::RunElse(Cursor& cursor) {
  if (blocks_.empty() || blocks_.back().sawElse || !cursor.AtEnd()) return SyntaxError();
  Block& current = blocks_.back();
  current.sawElse = true;
  // Uses taken as the earlier branches left it, so it must be worked out before the next line sets
  // it; in the other order no Else would run.
  current.runs = current.outerRuns && !current.taken;
  current.taken = true;
  return std::nullopt;
}

ActionResult Interpreter::RunEnd(Cursor& cursor) {
  // End followed by anything but a lone If is an error only where lines run. In a branch that is
  // passed over it is ignored and no block is closed.
  if (!cursor.TakeName("if") || !cursor.AtEnd()) return Runs() ? ActionResult(SyntaxError()) : std::nullopt;
  if (blocks_.empty()) return SyntaxError();
  blocks_.pop_back();
  return std::nullopt;
}

// Both forms clear the noted error, but only once the line has been read to its end, so a
// malformed line changes neither the mode nor Err.
ActionResult Interpreter::RunOnError(Cursor& cursor) {
  if (!cursor.TakeName("error")) return SyntaxError();
  if (cursor.TakeName("resume")) {
    if (!cursor.TakeName("next") || !cursor.AtEnd()) return SyntaxError();
    resumeNext_ = true;
    err_.reset();
    return std::nullopt;
  }
  if (cursor.TakeName("goto")) {
    const Token* target = cursor.Peek();
    if (!target || target->kind != TokenKind::Number || target->number != 0) return SyntaxError();
    cursor.Take();
    if (!cursor.AtEnd()) return SyntaxError();
    resumeNext_ = false;
    err_.reset();
    return std::nullopt;
  }
  return SyntaxError();
}

ActionResult Interpreter::RunDim(Cursor& cursor) {
  std::vector<std::string> names;
  do {
    const Token* name = cursor.TakeVariableName();
    if (!name) return SyntaxError();
    names.push_back(name->text);
  } while (cursor.TakePunct(","));
  if (!cursor.AtEnd()) return SyntaxError();
  // All names are checked before the first is stored, so a failing Dim declares nothing: Dim a, b,
  // a is error 1041 and leaves b unknown. A name that an earlier Set created counts as declared.
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (names[i] == names[j]) return NameRedefined();
    }
    if (variables_.count(names[i])) return NameRedefined();
  }
  for (const std::string& name : names) variables_[name] = Value{};
  return std::nullopt;
}

// The variable need not have been declared with Dim. It is stored only after the whole line has
// proved valid, so a failed Set leaves its former value in place.
ActionResult Interpreter::RunSet(Cursor& cursor) {
  const Token* name = cursor.TakeVariableName();
  if (!name || !cursor.TakePunct("=")) return SyntaxError();
  ObjectKind object = ObjectKind::Nothing;
  if (ActionResult failure = ParseObjectExpression(cursor, object)) return failure;
  if (!cursor.AtEnd()) return SyntaxError();
  variables_[name->text] = Value::Object(object);
  return std::nullopt;
}

// CreateObject(id) | WScript.CreateObject(id) | Nothing | another object variable.
ActionResult Interpreter::ParseObjectExpression(Cursor& cursor, ObjectKind& out) {
  if (cursor.TakeName("nothing")) {
    out = ObjectKind::Nothing;
    return std::nullopt;
  }
  bool create = cursor.TakeName("createobject");
  if (!create) {
    const Token* first = cursor.Peek();
    if (!first || first->kind != TokenKind::Name) return SyntaxError();
    std::string name = cursor.Take().text;
    if (!IsBuiltInObject(name) && IsReserved(name)) return SyntaxError();
    if (!cursor.TakePunct(".")) {
      // Set x = y: y must hold an object (or Nothing).
      if (IsBuiltInObject(name)) return ResolveObject(name, out);
      auto it = variables_.find(name);
      // A variable holding Nothing passes here, so Nothing can be copied from one variable to
      // another, whereas ResolveObject refuses it.
      if (it == variables_.end() || it->second.type != Value::Type::Object) return ObjectRequired();
      out = it->second.object;
      return std::nullopt;
    }
    ObjectKind source = ObjectKind::Nothing;
    if (ActionResult failure = ResolveObject(name, source)) return failure;
    const Token* member = cursor.Peek();
    if (!member || member->kind != TokenKind::Name) return SyntaxError();
    // source is looked up by kind, so a variable set to WScript works here as well as the name
    // itself.
    if (source != ObjectKind::WScript || member->text != "createobject") return NoSuchMethod();
    cursor.Take();
  }
  if (!cursor.TakePunct("(")) return SyntaxError();
  Value progId;
  // Depth starts at 1 because the parenthesis just taken is already one level.
  if (ActionResult failure = ParseExpression(cursor, 1, progId)) return failure;
  if (!cursor.TakePunct(")")) return SyntaxError();
  return CreateObject(progId, out);
}

ActionResult Interpreter::CreateObject(const Value& progId, ObjectKind& out) {
  // An id that is not a text gives the same error 429 as an unknown one, not a type mismatch.
  if (progId.type != Value::Type::String) return CannotCreateObject();
  std::string id = LowerAscii(progId.text);
  if (id == "scripting.filesystemobject") {
    out = ObjectKind::FileSystem;
  } else if (id == "wscript.shell") {
    out = ObjectKind::Shell;
  } else {
    return CannotCreateObject();
  }
  return std::nullopt;
}

// Finds the object whose member is to be used. An unknown variable, an Empty one and one holding
// Nothing all give error 424.
ActionResult Interpreter::ResolveObject(const std::string& name, ObjectKind& out) {
  if (name == "wscript") {
    out = ObjectKind::WScript;
    return std::nullopt;
  }
  if (name == "err") {
    out = ObjectKind::Err;
    return std::nullopt;
  }
  auto it = variables_.find(name);
  if (it == variables_.end() || it->second.type != Value::Type::Object || it->second.object == ObjectKind::Nothing)
    return ObjectRequired();
  out = it->second.object;
  return std::nullopt;
}

// expression: a [Or b ...]; a: n [And m ...]; n: [Not] comparison; comparison: x [op y ...].
ActionResult Interpreter::ParseExpression(Cursor& cursor, int depth, Value& out) {
  return ParseLogical(cursor, depth, false, out);
}

// Serves two levels: an operand of Or is a whole And chain, and an operand of And is a ParseNot,
// so a Or b And c means a Or (b And c). Both sides are evaluated even when the left one settles
// the result, so a method call on the right is still made and may fail.
ActionResult Interpreter::ParseLogical(Cursor& cursor, int depth, bool isAnd, Value& out) {
  auto operand = [&](Value& value) {
    return isAnd ? ParseNot(cursor, depth, value) : ParseLogical(cursor, depth, true, value);
  };
  if (ActionResult failure = operand(out)) return failure;
  while (cursor.TakeName(isAnd ? "and" : "or")) {
    Value right;
    if (ActionResult failure = operand(right)) return failure;
    if (ActionResult failure = Combine(out, isAnd, right, out)) return failure;
  }
  return std::nullopt;
}

// Not takes a whole comparison as its operand: Not a = b means Not (a = b). A repeated Not
// recurses, so each one counts towards the nesting limit.
ActionResult Interpreter::ParseNot(Cursor& cursor, int depth, Value& out) {
  if (!cursor.TakeName("not")) return ParseComparison(cursor, depth, out);
  if (depth + 1 > kMaxNesting) return SyntaxError();
  if (ActionResult failure = ParseNot(cursor, depth + 1, out)) return failure;
  if (out.type == Value::Type::Boolean) {
    out = Value::Boolean(!out.boolean);
    return std::nullopt;
  }
  if (out.type == Value::Type::String) return TypeMismatch();
  int64_t n = 0;
  if (ActionResult failure = ToNumber(out, n)) return failure;
  // Numbers are inverted bit by bit: Not 5 is -6, which still counts as True in a condition.
  out = Value::Number(~n);
  return std::nullopt;
}

// Comparisons of one level are taken from the left: a = b = c is (a = b) = c.
ActionResult Interpreter::ParseComparison(Cursor& cursor, int depth, Value& out) {
  if (ActionResult failure = ParseOperand(cursor, depth, out)) return failure;
  for (bool compared = true; compared;) {
    compared = false;
    // Each mark is compared with the whole token, so the order of this list does not matter: "<"
    // does not match "<=".
    for (const char* mark : {"=", "<>", "<", ">", "<=", ">="}) {
      if (!cursor.TakePunct(mark)) continue;
      Value right;
      if (ActionResult failure = ParseOperand(cursor, depth, right)) return failure;
      // The result becomes the left side of the next round: 1 = 1 = 1 is False, since True counts
      // as -1 against the last 1.
      if (ActionResult failure = Compare(out, mark, right, out)) return failure;
      compared = true;
      break;
    }
  }
  return std::nullopt;
}

// Called with the opening parenthesis already taken, and takes the closing one itself. After a
// comma another argument must follow.
ActionResult Interpreter::ParseArguments(Cursor& cursor, int depth, std::vector<Value>& args) {
  if (cursor.TakePunct(")")) return std::nullopt;
  do {
    Value arg;
    if (ActionResult failure = ParseExpression(cursor, depth, arg)) return failure;
    args.push_back(std::move(arg));
  } while (cursor.TakePunct(","));
  if (!cursor.TakePunct(")")) return SyntaxError();
  return std::nullopt;
}

ActionResult Interpreter::ParseOperand(Cursor& cursor, int depth, Value& out) {
  // Parentheses and argument lists come back here with depth + 1, so this test bounds the
  // recursion.
  if (depth > kMaxNesting) return SyntaxError();
  const Token* token = cursor.Peek();
  if (!token) return SyntaxError();
  switch (token->kind) {
    case TokenKind::String:
      out = Value::String(cursor.Take().text);
      return std::nullopt;
    case TokenKind::Number:
      out = Value::Number(static_cast<int64_t>(cursor.Take().number));
      return std::nullopt;
    case TokenKind::Punct:
      if (!cursor.TakePunct("(")) return SyntaxError();
      if (ActionResult failure = ParseExpression(cursor, depth + 1, out)) return failure;
      if (!cursor.TakePunct(")")) return SyntaxError();
      return std::nullopt;
    case TokenKind::Name:
      break;
  }
  if (cursor.TakeName("true") || cursor.TakeName("false")) {
    // token still points at the word just taken, since taking moves the cursor and leaves the
    // vector alone.
    out = Value::Boolean(token->text == "true");
    return std::nullopt;
  }
  std::string name;
  if (IsBuiltInObject(token->text)) {
    name = cursor.Take().text;
  } else {
    const Token* variable = cursor.TakeVariableName();
    if (!variable) return SyntaxError();
    name = variable->text;
  }
  if (cursor.TakePunct(".")) {
    // object.Member [(arguments)]
    ObjectKind object = ObjectKind::Nothing;
    // The object is resolved before the arguments are evaluated, so an unset object stops the
    // calls inside them. RunCall works in the other order.
    if (ActionResult failure = ResolveObject(name, object)) return failure;
    const Token* member = cursor.Peek();
    if (!member || member->kind != TokenKind::Name) return SyntaxError();
    const std::string memberName = cursor.Take().text;
    std::vector<Value> args;
    if (cursor.TakePunct("(")) {
      if (ActionResult failure = ParseArguments(cursor, depth + 1, args)) return failure;
    }
    return Invoke(object, memberName, args, out);
  }
  if (cursor.TakePunct("(")) return NoSuchMethod();
  if (name == "wscript") {
    out = Value::Object(ObjectKind::WScript);
    return std::nullopt;
  }
  if (name == "err") {
    // The object's default property.
    out = Value::Number(err_ ? err_->number : 0);
    return std::nullopt;
  }
  auto it = variables_.find(name);
  // An unknown name reads as Empty and is not added to the variables, so a later Dim of it still
  // succeeds.
  out = it == variables_.end() ? Value{} : it->second;
  return std::nullopt;
}

// object.Method [arguments]
ActionResult Interpreter::RunCall(Cursor& cursor) {
  const Token* first = cursor.Peek();
  if (!first || first->kind != TokenKind::Name) return SyntaxError();
  std::string objectName = cursor.Take().text;
  if (!IsBuiltInObject(objectName) && IsReserved(objectName)) return SyntaxError();
  if (!cursor.TakePunct(".")) return SyntaxError();
  const Token* method = cursor.Peek();
  if (!method || method->kind != TokenKind::Name) return SyntaxError();
  std::string methodName = cursor.Take().text;

  std::vector<Value> args;
  // A statement's arguments stand without a parenthesis around the list. x.DeleteFile("a") works
  // because ("a") is itself an expression, but x.MoveFile("a", "b") is a syntax error at the
  // comma.
  if (!cursor.AtEnd()) {
    do {
      Value arg;
      if (ActionResult failure = ParseExpression(cursor, 0, arg)) return failure;
      args.push_back(std::move(arg));
    } while (cursor.TakePunct(","));
    if (!cursor.AtEnd()) return SyntaxError();
  }
  ObjectKind object = ObjectKind::Nothing;
  if (ActionResult failure = ResolveObject(objectName, object)) return failure;
  Value discarded;
  return Invoke(object, methodName, args, discarded);
}

// Carries out one member for statements and expressions alike. Counts and types are checked before
// the host is called, so a bad argument list does not reach it, and a failure from the host is
// returned as it is. out stays Empty unless the member yields a value.
ActionResult Interpreter::Invoke(ObjectKind object, const std::string& method, const std::vector<Value>& args,
                                 Value& out) {
  auto count = [&](size_t least, size_t most) { return args.size() >= least && args.size() <= most; };
  out = Value{};
  std::string first, second;
  switch (object) {
    case ObjectKind::WScript:
      if (method == "sleep") {
        if (!count(1, 1)) return WrongArgumentCount();
        uint32_t ms = 0;
        if (ActionResult failure = ToMilliseconds(args[0], ms)) return failure;
        host_.Sleep(ms);
        return std::nullopt;
      }
      if (method == "createobject") {
        if (!count(1, 1)) return WrongArgumentCount();
        ObjectKind created = ObjectKind::Nothing;
        if (ActionResult failure = CreateObject(args[0], created)) return failure;
        out = Value::Object(created);
        return std::nullopt;
      }
      return NoSuchMethod();
    case ObjectKind::FileSystem:
      if (method == "deletefile" || method == "deletefolder") {
        // The optional second argument (force) changes nothing here: read-only bits do not
        // stop a delete on this host.
        if (!count(1, 2)) return WrongArgumentCount();
        if (args.size() == 2) {
          if (ActionResult failure = ToFlag(args[1])) return failure;
        }
        if (ActionResult failure = ToText(args[0], first)) return failure;
        return method == "deletefile" ? host_.DeleteFile(first) : host_.DeleteFolder(first);
      }
      if (method == "movefile" || method == "movefolder") {
        if (!count(2, 2)) return WrongArgumentCount();
        if (ActionResult failure = ToText(args[0], first)) return failure;
        if (ActionResult failure = ToText(args[1], second)) return failure;
        return method == "movefile" ? host_.MoveFile(first, second) : host_.MoveFolder(first, second);
      }
      if (method == "fileexists" || method == "folderexists") {
        if (!count(1, 1)) return WrongArgumentCount();
        if (ActionResult failure = ToText(args[0], first)) return failure;
        out = Value::Boolean(method == "fileexists" ? host_.FileExists(first) : host_.FolderExists(first));
        return std::nullopt;
      }
      return NoSuchMethod();
    case ObjectKind::Shell:
      if (method == "run") {
        // The window style (second argument) means nothing on a headless host.
        if (!count(1, 2)) return WrongArgumentCount();
        // Stricter than the force flag above: True or Empty is a type mismatch here.
        if (args.size() == 2 && args[1].type != Value::Type::Number) return TypeMismatch();
        if (ActionResult failure = ToText(args[0], first)) return failure;
        return host_.Run(first);
      }
      return NoSuchMethod();
    case ObjectKind::Err:
      // Tested before the name, so an unknown member is error 450 with arguments and 438 without.
      if (!count(0, 0)) return WrongArgumentCount();
      if (method == "number") {
        out = Value::Number(err_ ? err_->number : 0);
      } else if (method == "description") {
        out = Value::String(err_ ? err_->description : std::string());
      } else if (method == "clear") {
        err_.reset();
      } else {
        return NoSuchMethod();
      }
      return std::nullopt;
    case ObjectKind::Nothing:
      break;
  }
  return ObjectRequired();
}

// Writes one line such as "a.vbs(3): Type mismatch (13), skipped". A null stream turns the reports
// off.
void Report(std::ostream* diagnostics, std::string_view scriptName, const ScriptError& error) {
  if (!diagnostics) return;
  *diagnostics << scriptName << '(' << error.line << "): " << error.description << " (" << error.number << ')'
               << (error.skipped ? ", skipped" : "") << '\n';
}

}  // namespace

ScriptResult RunScript(std::string_view bytes, ScriptHost& host, std::ostream* diagnostics,
                       std::string_view scriptName) {
  // Kept in a named string because the views of the lines point into it.
  const std::string decoded = ScriptTextFromFile(bytes);
  const std::string_view text = decoded;
  ScriptResult result;
  Interpreter interpreter(host);
  size_t lineNumber = 0;
  size_t pos = 0;
  // Counts and reports a failure, then returns whether the script goes on. The mode is read after
  // the line has run: under On Error Resume Next the failure is noted for Err, otherwise the exit
  // code becomes 1.
  auto fail = [&](const ScriptFailure& failure) {
    ScriptError error{lineNumber, failure.number, failure.description, interpreter.resumeNext()};
    ++result.errorCount;
    Report(diagnostics, scriptName, error);
    // Failures beyond the limit are still counted and reported, but no longer kept.
    if (result.errors.size() < ScriptResult::kMaxKeptErrors) result.errors.push_back(error);
    if (!error.skipped) {
      result.exitCode = 1;
      return false;
    }
    interpreter.NoteSkipped(failure);
    return true;
  };
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // CR LF is one line break, and so is a lone CR or LF, which keeps the reported line numbers
    // right: "a\r\nb" has two lines. A break at the very end adds no further line.
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    ++lineNumber;

    ActionResult failure = interpreter.RunLine(line);
    if (failure && !fail(*failure)) return result;
  }
  // A block still open at the end belongs to the last line.
  if (interpreter.blockOpen()) fail(ExpectedEnd());
  return result;
}

}  // namespace nubo::scripthost
