// Malformed `shader` attributes: every one is reported at its own token, all in one run.
use bufkit::ShaderType;

#[derive(ShaderType)]
struct Attrs {
    #[shader(align(3))]
    a: u32,
    #[shader(align(x))]
    b: u32,
    #[shader(size())]
    c: u32,
    #[shader]
    d: u32,
    #[shader = 1]
    e: u32,
    #[shader(align(4) size(4))]
    f: u32,
    #[shader(alignment(4))]
    g: u32,
    #[shader(align(8 16))]
    h: u32,
    #[shader(align(8), align(16))]
    i: u32,
    #[shader(size(runtime))]
    j: u32,
    #[shader(align)]
    k: u32,
    #[shader(type(4))]
    l: u32,
}

#[derive(ShaderType)]
struct LastField {
    a: u32,
    #[shader(size(8), size(runtime))]
    b: Vec<u32>,
}

fn main() {}

// expect: 6:21: expected a power of 2 u32 literal
// expect: 8:20: expected a power of 2 u32 literal
// expect: 10:19: expected u32 literal or `runtime` identifier
// expect: 12:7: expected attribute arguments in parentheses: #[shader(...)]
// expect: 14:14: expected parentheses: #[shader(...)]
// expect: 16:23: expected `,`
// expect: 18:14: unknown shader attribute, expected `align` or `size`
// expect: 20:22: unexpected token, expected `)`
// expect: 22:30: duplicate `align(X)` attribute
// expect: 24:19: only the last field can be `size(runtime)`
// expect: 26:14: expected attribute arguments in parentheses: `align(...)`
// expect: 28:14: expected `align` or `size`
// expect: 35:28: duplicate `size(X)` attribute
