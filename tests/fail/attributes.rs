// Malformed `shader` attributes: every one is reported at its own token, all in one run.
use bufkit::ShaderType;

#[derive(ShaderType)]
struct Attrs {
    #[shader(align(3))]
//~                 ^ expected a power of 2 u32 literal
    a: u32,
    #[shader(align(x))]
//~                ^ expected a power of 2 u32 literal
    b: u32,
    #[shader(size())]
//~               ^ expected u32 literal or `runtime` identifier
    c: u32,
    #[shader]
//~   ^ expected attribute arguments in parentheses: #[shader(...)]
    d: u32,
    #[shader = 1]
//~          ^ expected parentheses: #[shader(...)]
    e: u32,
    #[shader(align(4) size(4))]
//~                   ^ expected `,`
    f: u32,
    #[shader(alignment(4))]
//~          ^ unknown shader attribute, expected `align` or `size`
    g: u32,
    #[shader(align(8 16))]
//~                  ^ unexpected token, expected `)`
    h: u32,
    #[shader(align(8), align(16))]
//~                          ^ duplicate `align(X)` attribute
    i: u32,
    #[shader(size(runtime))]
//~               ^ only the last field can be `size(runtime)`
    j: u32,
    #[shader(align)]
//~          ^ expected attribute arguments in parentheses: `align(...)`
    k: u32,
    #[shader(type(4))]
//~          ^ expected `align` or `size`
    l: u32,
}

#[derive(ShaderType)]
struct LastField {
    a: u32,
    #[shader(size(8), size(runtime))]
//~                        ^ duplicate `size(X)` attribute
    b: Vec<u32>,
}

fn main() {}
