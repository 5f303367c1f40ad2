// A `u8` field: the first error is at its type and says what to use instead.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ `u8` is not a type that a shader can share with the host
struct S {
    a: u32,
    byte: u8,
//~       ^ first: pack `u8`s or `u16`s into a `u32`
//~       ^ `u8` is not a type that a shader can share with the host
//~       ^ `u8` is not a shader type of fixed size
}

fn main() {}
