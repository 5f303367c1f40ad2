// Only structs with named fields, at least one, are accepted; the error points at the derive.
use bufkit::ShaderType;

#[derive(ShaderType)]
enum Enum {
    A,
}

#[derive(ShaderType)]
struct Tuple(#[shader(align(3))] u32);

#[derive(ShaderType)]
struct Unit;

#[derive(ShaderType)]
struct Empty {}

#[derive(Clone, Copy, bufkit::ShaderType)]
union Union {
    a: u32,
}

fn main() {}

// expect: 4:10: Only non empty structs with named fields are supported!
// expect: 9:10: Only non empty structs with named fields are supported!
// expect: 12:10: Only non empty structs with named fields are supported!
// expect: 15:10: Only non empty structs with named fields are supported!
// expect: 18:23: Only non empty structs with named fields are supported!
