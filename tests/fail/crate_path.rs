// The root path a struct gives for bufkit: a malformed one is reported at its string, once for a struct that
// derives both, and the struct's other errors come with it.
use bufkit::{ShaderType, WgslStruct};

#[derive(ShaderType, WgslStruct)]
#[shader(crate = "::bufkit::")]
//~              ^ expected a path to the bufkit crate, such as "::bufkit", "my_bufkit" or "my_engine::bufkit"
struct Trailing {
    a: u32,
}

#[derive(ShaderType)]
#[shader(crate = bufkit)]
//~              ^ expected `crate = "..."`: the path of the bufkit crate, as a string
struct Unquoted {
    #[shader(align(3))]
//~                 ^ expected a power of 2 u32 literal
    a: u32,
}

#[derive(ShaderType)]
#[shader(crate = "::bufkit", crate = "::bufkit")]
//~                                  ^ duplicate `crate` attribute
struct Twice {
    a: u32,
}

fn main() {}
