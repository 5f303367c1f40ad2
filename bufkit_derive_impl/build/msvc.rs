//! The `cc` crate's view of the MSVC toolchain, on a Windows host building for MSVC: the compiler (`cl.exe` or
//! `clang-cl`, found through the registry and Visual Studio's locator when not in a developer prompt) with
//! its environment and its flags (`-nologo`, the C runtime that matches rustc's, `/MD` or `/MT`), and the
//! librarian. Nowhere else: cc would double the build's cost.

use crate::compiler::Tool;
use crate::unity;
use std::ffi::OsString;

fn tool_of(command: std::process::Command) -> Tool {
    let mut tool = Tool { program: command.get_program().to_os_string(), args: Vec::new(), env: Vec::new() };
    for a in command.get_args() {
        tool.args.push(a.to_os_string());
    }
    for (k, v) in command.get_envs() {
        if let Some(v) = v {
            tool.env.push((k.to_os_string(), v.to_os_string()));
        }
    }
    tool
}

fn build(cpp: &str, opt: &str, internal_failure_test: bool) -> cc::Build {
    let mut build = cc::Build::new();
    build.cpp(true).std("c++17").include(cpp).debug(false).opt_level_str(opt).warnings(false);
    if internal_failure_test {
        build.define("BK_INTERNAL_FAILURE_TEST", Some("1"));
    }
    build
}

/// The per-token compiler, the once-per-derive one and the librarian.
pub fn tools(cpp: &str, internal_failure_test: bool) -> (Tool, Tool, Tool) {
    let hot = build(cpp, unity::HOT_OPT_MSVC, internal_failure_test);
    let cold = build(cpp, unity::COLD_OPT_MSVC, internal_failure_test);
    let mut hot_tool = tool_of(hot.get_compiler().to_command());
    hot_tool.args.push(OsString::from("-EHsc"));
    let mut cold_tool = tool_of(cold.get_compiler().to_command());
    cold_tool.args.push(OsString::from("-EHsc"));
    let mut lib = tool_of(hot.get_archiver());
    lib.args.push(OsString::from("-nologo"));
    (hot_tool, cold_tool, lib)
}
