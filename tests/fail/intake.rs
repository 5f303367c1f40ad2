// Only structs with named fields, at least one, are accepted; the error points at the derive.
use bufkit::ShaderType;

#[derive(ShaderType)]
//~      ^ Only non empty structs with named fields are supported!
enum Enum {
    A,
}

#[derive(ShaderType)]
//~      ^ Only non empty structs with named fields are supported!
struct Tuple(#[shader(align(3))] u32);

#[derive(ShaderType)]
//~      ^ Only non empty structs with named fields are supported!
struct Unit;

#[derive(ShaderType)]
//~      ^ Only non empty structs with named fields are supported!
struct Empty {}

#[derive(Clone, Copy, bufkit::ShaderType)]
//~                   ^ Only non empty structs with named fields are supported!
union Union {
    a: u32,
}

fn main() {}
