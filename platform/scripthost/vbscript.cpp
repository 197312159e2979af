#include "platform/scripthost/vbscript.h"

#include <unordered_map>

#include "platform/scripthost/script_tokens.h"

namespace nubo::scripthost {
namespace {

// The language's runtime and compile error numbers used here.
ScriptFailure SyntaxError() { return {1002, "Syntax error"}; }
ScriptFailure NameRedefined() { return {1041, "Name redefined"}; }
ScriptFailure ObjectRequired() { return {424, "Object required"}; }
ScriptFailure NoSuchMethod() { return {438, "Object doesn't support this property or method"}; }
ScriptFailure WrongArgumentCount() { return {450, "Wrong number of arguments or invalid property assignment"}; }
ScriptFailure CannotCreateObject() { return {429, "ActiveX component can't create object"}; }
ScriptFailure TypeMismatch() { return {13, "Type mismatch"}; }
ScriptFailure InvalidArgument() { return {5, "Invalid procedure call or argument"}; }

// Parentheses around an argument nest at most this deep; deeper is a syntax error, not a deep stack.
constexpr int kMaxNesting = 32;

enum class ObjectKind { Nothing, WScript, FileSystem, Shell };

struct Value {
  enum class Type { Empty, String, Number, Boolean, Object } type = Type::Empty;
  std::string text;
  uint64_t number = 0;
  bool boolean = false;
  ObjectKind object = ObjectKind::Nothing;
};

// Names that cannot be declared or assigned.
bool IsReserved(const std::string& name) {
  static const char* const kReserved[] = {"on",   "error", "resume", "next",  "goto",
                                          "dim",  "set",   "nothing", "true", "false",
                                          "call", "rem",   "wscript", "createobject"};
  for (const char* word : kReserved) {
    if (name == word) return true;
  }
  return false;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

class Cursor {
 public:
  explicit Cursor(const std::vector<Token>& tokens) : tokens_(tokens) {}
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[pos_]; }
  const Token& Take() { return tokens_[pos_++]; }
  bool TakeName(const char* lowerName) {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::Name || tokens_[pos_].text != lowerName) return false;
    ++pos_;
    return true;
  }
  bool TakePunct(char mark) {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::Punct || tokens_[pos_].text[0] != mark) return false;
    ++pos_;
    return true;
  }
  // A name that can stand for a variable.
  const Token* TakeVariableName() {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::Name || IsReserved(tokens_[pos_].text)) return nullptr;
    return &tokens_[pos_++];
  }

 private:
  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
};

class Interpreter {
 public:
  explicit Interpreter(ScriptHost& host) : host_(host) {}

  bool resumeNext() const { return resumeNext_; }
  ActionResult RunLine(std::string_view line);

 private:
  ActionResult RunOnError(Cursor& cursor);
  ActionResult RunDim(Cursor& cursor);
  ActionResult RunSet(Cursor& cursor);
  ActionResult RunCall(Cursor& cursor);
  ActionResult CallMethod(ObjectKind object, const std::string& method, const std::vector<Value>& args);

  ActionResult ParseExpression(Cursor& cursor, int depth, Value& out);
  ActionResult ParseObjectExpression(Cursor& cursor, ObjectKind& out);
  ActionResult CreateObject(const Value& progId, ObjectKind& out);
  ActionResult ResolveObject(const std::string& name, ObjectKind& out);

  ScriptHost& host_;
  bool resumeNext_ = false;
  std::unordered_map<std::string, Value> variables_;
};

ActionResult ToText(const Value& value, std::string& out) {
  switch (value.type) {
    case Value::Type::Empty: out.clear(); return std::nullopt;
    case Value::Type::String: out = value.text; return std::nullopt;
    case Value::Type::Number: out = std::to_string(value.number); return std::nullopt;
    case Value::Type::Boolean: out = value.boolean ? "True" : "False"; return std::nullopt;
    case Value::Type::Object: break;
  }
  return TypeMismatch();
}

ActionResult ToMilliseconds(const Value& value, uint32_t& out) {
  switch (value.type) {
    case Value::Type::Empty: out = 0; return std::nullopt;
    case Value::Type::Number: out = static_cast<uint32_t>(value.number); return std::nullopt;
    case Value::Type::Boolean:
      // True is -1 in the language: no valid duration.
      if (value.boolean) return InvalidArgument();
      out = 0;
      return std::nullopt;
    case Value::Type::String: {
      if (value.text.empty() || value.text.size() > 10) return TypeMismatch();
      uint64_t n = 0;
      for (char c : value.text) {
        if (c < '0' || c > '9') return TypeMismatch();
        n = n * 10 + static_cast<uint64_t>(c - '0');
      }
      if (n > kMaxScriptNumber) return {{6, "Overflow"}};
      out = static_cast<uint32_t>(n);
      return std::nullopt;
    }
    case Value::Type::Object: break;
  }
  return TypeMismatch();
}

ActionResult ToFlag(const Value& value) {
  if (value.type == Value::Type::Boolean || value.type == Value::Type::Number ||
      value.type == Value::Type::Empty)
    return std::nullopt;
  return TypeMismatch();
}

ActionResult Interpreter::RunLine(std::string_view line) {
  TokenizedLine tokenized = TokenizeLine(line);
  if (tokenized.error) return tokenized.error;
  if (tokenized.tokens.empty()) return std::nullopt;
  Cursor cursor(tokenized.tokens);
  if (cursor.TakeName("on")) return RunOnError(cursor);
  if (cursor.TakeName("dim")) return RunDim(cursor);
  if (cursor.TakeName("set")) return RunSet(cursor);
  return RunCall(cursor);
}

ActionResult Interpreter::RunOnError(Cursor& cursor) {
  if (!cursor.TakeName("error")) return SyntaxError();
  if (cursor.TakeName("resume")) {
    if (!cursor.TakeName("next") || !cursor.AtEnd()) return SyntaxError();
    resumeNext_ = true;
    return std::nullopt;
  }
  if (cursor.TakeName("goto")) {
    const Token* target = cursor.Peek();
    if (!target || target->kind != TokenKind::Number || target->number != 0) return SyntaxError();
    cursor.Take();
    if (!cursor.AtEnd()) return SyntaxError();
    resumeNext_ = false;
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
  } while (cursor.TakePunct(','));
  if (!cursor.AtEnd()) return SyntaxError();
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (names[i] == names[j]) return NameRedefined();
    }
    if (variables_.count(names[i])) return NameRedefined();
  }
  for (const std::string& name : names) variables_[name] = Value{};
  return std::nullopt;
}

ActionResult Interpreter::RunSet(Cursor& cursor) {
  const Token* name = cursor.TakeVariableName();
  if (!name || !cursor.TakePunct('=')) return SyntaxError();
  ObjectKind object = ObjectKind::Nothing;
  if (ActionResult failure = ParseObjectExpression(cursor, object)) return failure;
  if (!cursor.AtEnd()) return SyntaxError();
  Value value;
  value.type = Value::Type::Object;
  value.object = object;
  variables_[name->text] = value;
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
    if (name != "wscript" && IsReserved(name)) return SyntaxError();
    if (!cursor.TakePunct('.')) {
      // Set x = y: y must hold an object (or Nothing).
      if (name == "wscript") {
        out = ObjectKind::WScript;
        return std::nullopt;
      }
      auto it = variables_.find(name);
      if (it == variables_.end() || it->second.type != Value::Type::Object) return ObjectRequired();
      out = it->second.object;
      return std::nullopt;
    }
    ObjectKind source = ObjectKind::Nothing;
    if (ActionResult failure = ResolveObject(name, source)) return failure;
    const Token* member = cursor.Peek();
    if (!member || member->kind != TokenKind::Name) return SyntaxError();
    if (source != ObjectKind::WScript || member->text != "createobject") return NoSuchMethod();
    cursor.Take();
  }
  if (!cursor.TakePunct('(')) return SyntaxError();
  Value progId;
  if (ActionResult failure = ParseExpression(cursor, 1, progId)) return failure;
  if (!cursor.TakePunct(')')) return SyntaxError();
  return CreateObject(progId, out);
}

ActionResult Interpreter::CreateObject(const Value& progId, ObjectKind& out) {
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

ActionResult Interpreter::ResolveObject(const std::string& name, ObjectKind& out) {
  if (name == "wscript") {
    out = ObjectKind::WScript;
    return std::nullopt;
  }
  auto it = variables_.find(name);
  if (it == variables_.end() || it->second.type != Value::Type::Object ||
      it->second.object == ObjectKind::Nothing)
    return ObjectRequired();
  out = it->second.object;
  return std::nullopt;
}

ActionResult Interpreter::ParseExpression(Cursor& cursor, int depth, Value& out) {
  if (depth > kMaxNesting) return SyntaxError();
  const Token* token = cursor.Peek();
  if (!token) return SyntaxError();
  switch (token->kind) {
    case TokenKind::String:
      out = Value{};
      out.type = Value::Type::String;
      out.text = cursor.Take().text;
      return std::nullopt;
    case TokenKind::Number:
      out = Value{};
      out.type = Value::Type::Number;
      out.number = cursor.Take().number;
      return std::nullopt;
    case TokenKind::Punct:
      if (!cursor.TakePunct('(')) return SyntaxError();
      if (ActionResult failure = ParseExpression(cursor, depth + 1, out)) return failure;
      if (!cursor.TakePunct(')')) return SyntaxError();
      return std::nullopt;
    case TokenKind::Name:
      break;
  }
  if (cursor.TakeName("true") || cursor.TakeName("false")) {
    out = Value{};
    out.type = Value::Type::Boolean;
    out.boolean = token->text == "true";
    return std::nullopt;
  }
  if (token->text == "wscript") {
    cursor.Take();
    if (cursor.TakePunct('.')) return NoSuchMethod();
    out = Value{};
    out.type = Value::Type::Object;
    out.object = ObjectKind::WScript;
    return std::nullopt;
  }
  const Token* name = cursor.TakeVariableName();
  if (!name) return SyntaxError();
  if (cursor.Peek() && (cursor.TakePunct('.') || cursor.TakePunct('('))) return NoSuchMethod();
  auto it = variables_.find(name->text);
  out = it == variables_.end() ? Value{} : it->second;
  return std::nullopt;
}

// object.Method [arguments]
ActionResult Interpreter::RunCall(Cursor& cursor) {
  const Token* first = cursor.Peek();
  if (!first || first->kind != TokenKind::Name) return SyntaxError();
  std::string objectName = cursor.Take().text;
  if (objectName != "wscript" && IsReserved(objectName)) return SyntaxError();
  if (!cursor.TakePunct('.')) return SyntaxError();
  const Token* method = cursor.Peek();
  if (!method || method->kind != TokenKind::Name) return SyntaxError();
  std::string methodName = cursor.Take().text;

  std::vector<Value> args;
  if (!cursor.AtEnd()) {
    do {
      Value arg;
      if (ActionResult failure = ParseExpression(cursor, 0, arg)) return failure;
      args.push_back(std::move(arg));
    } while (cursor.TakePunct(','));
    if (!cursor.AtEnd()) return SyntaxError();
  }
  ObjectKind object = ObjectKind::Nothing;
  if (ActionResult failure = ResolveObject(objectName, object)) return failure;
  return CallMethod(object, methodName, args);
}

ActionResult Interpreter::CallMethod(ObjectKind object, const std::string& method,
                                     const std::vector<Value>& args) {
  auto count = [&](size_t least, size_t most) { return args.size() >= least && args.size() <= most; };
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
        ObjectKind discarded = ObjectKind::Nothing;
        return CreateObject(args[0], discarded);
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
      return NoSuchMethod();
    case ObjectKind::Shell:
      if (method == "run") {
        // The window style (second argument) means nothing on a headless host.
        if (!count(1, 2)) return WrongArgumentCount();
        if (args.size() == 2 && args[1].type != Value::Type::Number) return TypeMismatch();
        if (ActionResult failure = ToText(args[0], first)) return failure;
        return host_.Run(first);
      }
      return NoSuchMethod();
    case ObjectKind::Nothing:
      break;
  }
  return ObjectRequired();
}

void Report(std::ostream* diagnostics, std::string_view scriptName, const ScriptError& error) {
  if (!diagnostics) return;
  *diagnostics << scriptName << '(' << error.line << "): " << error.description << " ("
               << error.number << ')' << (error.skipped ? ", skipped" : "") << '\n';
}

}  // namespace

ScriptResult RunScript(std::string_view text, ScriptHost& host, std::ostream* diagnostics,
                       std::string_view scriptName) {
  ScriptResult result;
  Interpreter interpreter(host);
  size_t lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    ++lineNumber;

    ActionResult failure = interpreter.RunLine(line);
    if (!failure) continue;
    ScriptError error{lineNumber, failure->number, failure->description, interpreter.resumeNext()};
    ++result.errorCount;
    Report(diagnostics, scriptName, error);
    if (result.errors.size() < ScriptResult::kMaxKeptErrors) result.errors.push_back(error);
    if (!error.skipped) {
      result.exitCode = 1;
      break;
    }
  }
  return result;
}

}  // namespace nubo::scripthost
