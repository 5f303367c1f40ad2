// bufkit-expand run as a program on the fixtures in tests/data/expand: what it prints, where it places
// errors, and its exit status. The tool is looked for next to this test binary.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/bless.h"

namespace {

const std::string kData = std::string(BK_TEST_DATA_DIR) + "/expand";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string tool_path() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string self(buf.data(), static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "bufkit-expand";
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs the tool in the fixture folder, so that it names files as they are given here.
ToolRun run_tool(const std::string& args) {
  ToolRun r;
  char dir[] = "/tmp/bk-expand-test-XXXXXX";
  if (!mkdtemp(dir)) return r;
  const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  const std::string cmd = "cd '" + kData + "' && '" + tool_path() + "' " + args + " >'" + out + "' 2>'" + err + "'";
  int status = std::system(cmd.c_str());
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = read_file(out);
  r.err = read_file(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  rmdir(dir);
  return r;
}

// The `== NAME DERIVE` lines of an expansion run.
std::vector<std::string> names(const std::string& out) {
  std::vector<std::string> found;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t eol = out.find('\n', pos);
    if (eol == std::string::npos) eol = out.size();
    if (out.compare(pos, 3, "== ") == 0) found.push_back(out.substr(pos + 3, eol - pos - 3));
    pos = eol + 1;
  }
  return found;
}

class ToolExpand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(tool_path().c_str(), X_OK) != 0) GTEST_SKIP() << "bufkit-expand is not built next to the tests";
  }
};

// Expansion results need the generator; a placeholder driver expands every item to nothing.
bool generator_is_placeholder() {
  ToolRun r = run_tool("root.rs");
  return r.status == 0 && r.out == "== Rooted ShaderType\n\n";
}

// Which items are found, in source order, which of our derives each calls in which order, and which tokens
// each call is handed.
TEST_F(ToolExpand, FindsItemsAtAnyDepthAndHandsEachCallWhatTheCompilerHandsIt) {
  ToolRun r = run_tool("--input items.rs");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  if (bk::testing_support::blessing()) std::ofstream(kData + "/items.input", std::ios::binary) << r.out;
  EXPECT_EQ(r.out, read_file(kData + "/items.input"));
}

// CRLF line ends read as LF, as the compiler reads them: in literals, doc comments and positions alike.
TEST_F(ToolExpand, CrlfLineEnds) {
  char dir[] = "/tmp/bk-expand-crlf-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/crlf.rs";
  {
    std::ofstream f(path, std::ios::binary);
    f << "#[derive(ShaderType)]\r\n#[doc = \"x\r\ny\"]\r\n/** a\r\n b */\r\nstruct Crlf {\r\n  a: u32,\r\n}\r\n";
  }
  ToolRun r = run_tool("--input '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "== Crlf ShaderType\n# [ doc = \"x\ny\" ] # [ doc = \" a\\n b \" ] struct Crlf { a : u32 , }\n");
  std::remove(path.c_str());
  rmdir(dir);
}

TEST_F(ToolExpand, UnreadableOrUnlexableFilesAndBadArguments) {
  struct Case {
    const char* args;
    const char* err;
  };
  const Case cases[] = {
      {"lex_error.rs", "lex_error.rs:5:17: error: unterminated double quote string\n"},
      {"missing.rs", "bufkit-expand: cannot read missing.rs: No such file or directory\n"},
      {"--root ':: bufkit )' root.rs", "bufkit-expand: --root :: bufkit ): 1:11: unexpected closing delimiter: `)`\n"},
      {"", "usage: bufkit-expand [--root PATH] [--input] FILE\n"},
      {"--root", "usage: bufkit-expand [--root PATH] [--input] FILE\n"},
      {"--bogus root.rs", "usage: bufkit-expand [--root PATH] [--input] FILE\n"},
      {"root.rs items.rs", "usage: bufkit-expand [--root PATH] [--input] FILE\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = run_tool(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// Errors at the user's tokens, the call site at the path naming the derive, an error both derives make shown
// once, every call still expanded.
TEST_F(ToolExpand, ReportsEveryCompileErrorAtItsPlace) {
  if (generator_is_placeholder()) GTEST_SKIP() << "the generator is still a placeholder";
  ToolRun r = run_tool("errors.rs");
  EXPECT_EQ(r.status, 1);
  if (bk::testing_support::blessing()) std::ofstream(kData + "/errors.stderr", std::ios::binary) << r.err;
  EXPECT_EQ(r.err, read_file(kData + "/errors.stderr"));
  EXPECT_EQ(names(r.out),
            (std::vector<std::string>{"NotAStruct ShaderType", "BadAttribute ShaderType", "Fine ShaderType",
                                      "Fine WgslStruct", "Tuple ShaderType", "BothBad WgslStruct", "BothBad ShaderType",
                                      "VertexBad VertexLayout"}));
  // The item without errors is expanded in full by each derive, on one line after its header.
  const auto expansion = [&](const std::string& header) {
    const std::size_t at = r.out.find("== " + header + "\n");
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + header.size() + 4;
    return r.out.substr(from, r.out.find('\n', from) - from);
  };
  const std::string shader = expansion("Fine ShaderType"), wgsl = expansion("Fine WgslStruct");
  EXPECT_NE(shader.find("impl :: bufkit :: private :: ShaderType for Fine"), std::string::npos) << shader;
  EXPECT_EQ(shader.find("WgslStruct"), std::string::npos) << shader;
  EXPECT_NE(wgsl.find(":: bufkit :: private :: WgslStruct for Fine"), std::string::npos) << wgsl;
  EXPECT_EQ(wgsl.find("ShaderType for"), std::string::npos) << wgsl;
  for (const std::string& line : {shader, wgsl}) EXPECT_EQ(line.find("compile_error"), std::string::npos) << line;
}

TEST_F(ToolExpand, RootPathGoesIntoTheExpansion) {
  if (generator_is_placeholder()) GTEST_SKIP() << "the generator is still a placeholder";
  for (const char* args : {"--root crate::rt root.rs", "--root=crate::rt root.rs"}) {
    ToolRun r = run_tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("crate :: rt :: private :: ShaderType for Rooted"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(":: bufkit"), std::string::npos) << r.out;
  }
}

}  // namespace

// The compile-fail fixtures of the whole-chain tests annotate the errors the compiler reports: a line
// `//~   ^ MESSAGE` under the line of the error (the nearest line above that is no annotation), its caret at
// the error's column, the message a part of the compiler's. For the fixtures whose errors all come from
// our derives, the tool must report the same errors, each once, in the same places.
TEST_F(ToolExpand, ReportsTheDerivesErrorsWhereTheCompilerDoes) {
  const std::string fixtures = std::string(BK_TEST_DATA_DIR) + "/../../../../tests/fail/";
  for (const char* name : {"intake.rs", "attributes.rs", "array_length.rs", "wgsl_names.rs", "derive_calls.rs"}) {
    const std::string path = fixtures + name;
    const std::string source = read_file(path);
    ASSERT_FALSE(source.empty()) << path;
    std::vector<std::string> expected, got;
    std::size_t pos = 0, number = 0, target = 0;
    while (pos < source.size()) {
      std::size_t eol = source.find('\n', pos);
      if (eol == std::string::npos) eol = source.size();
      const std::string line = source.substr(pos, eol - pos);
      pos = eol + 1;
      ++number;
      const std::size_t marker = line.find("//~");
      if (marker == std::string::npos || line.find_first_not_of(' ') != marker) {
        target = number;
        continue;
      }
      const std::size_t caret = line.find('^', marker);
      ASSERT_NE(caret, std::string::npos) << path << ":" << number;
      // Columns count characters; the fixtures' annotation lines hold ASCII before the caret.
      expected.push_back(path + ":" + std::to_string(target) + ":" + std::to_string(caret + 1) +
                         ": error: " + line.substr(line.find_first_not_of(' ', caret + 1)));
    }
    ToolRun r = run_tool("'" + path + "'");
    EXPECT_EQ(r.status, 1) << name;
    pos = 0;
    while (pos < r.err.size()) {
      std::size_t eol = r.err.find('\n', pos);
      if (eol == std::string::npos) eol = r.err.size();
      if (eol > pos) got.push_back(r.err.substr(pos, eol - pos));
      pos = eol + 1;
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    // Matched in order of place, as the harness matches: a report meets an expectation at its line and
    // column whose message holds the expected text.
    std::vector<std::string> unmet = expected, unexpected;
    for (const std::string& g : got) {
      auto meets = std::find_if(unmet.begin(), unmet.end(), [&](const std::string& e) {
        const std::size_t head = e.find(": error: ") + 9;
        return g.compare(0, head, e, 0, head) == 0 && g.find(e.substr(head), head) != std::string::npos;
      });
      if (meets == unmet.end()) {
        unexpected.push_back(g);
      } else {
        unmet.erase(meets);
      }
    }
    EXPECT_EQ(unexpected, std::vector<std::string>()) << name;
    EXPECT_EQ(unmet, std::vector<std::string>()) << name;
  }
}
