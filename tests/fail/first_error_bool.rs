// A `bool` field: the first error is at its type and says what to use instead.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `bool` is not a type that a shader can share with the host
struct S {
    a: u32,
    flag: bool,
//~       ^ first: use `u32` for `bool`
//~       ^ `bool` is not a type that a shader can share with the host
//~       ^ `bool` is not a shader type of fixed size
}

fn main() {}
