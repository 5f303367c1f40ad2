// The vertex derive's rule breaks, each at the user's token: a field type without a vertex format, two
// fields at one location, the attribute's grammar, an item where it means nothing, and what WGSL refuses.
use bufkit::VertexLayout;

#[derive(VertexLayout)]
struct NoFormat {
    position: [f32; 3],
    flag: bool,
//~       ^ `bool` has no vertex format
    wide: f64,
//~       ^ `f64` has no vertex format
//~       ^ `f64` has no vertex format
    rgb: [u8; 3],
//~      ^ `[u8; 3]` has no vertex format
//~      ^ `[u8; 3]` has no vertex format
}

#[derive(VertexLayout)]
#[vertex(location(2))]
struct Taken {
    a: f32,
    b: f32,
    #[vertex(location(2))]
//~                   ^ location 2 is taken by field `a`
    c: f32,
    d: f32,
//~ ^ location 3 is taken by field `b`
}

#[derive(VertexLayout)]
#[vertex(instance, instance, location(1), location(2))]
//~                ^ duplicate `instance` attribute
//~                                                ^ duplicate `location(X)` attribute
struct Grammar {
    #[vertex(instance)]
//~          ^ `instance` belongs on the struct
    a: f32,
    #[vertex(location(-1))]
//~                   ^ expected u32 literal
    b: f32,
    #[vertex(location)]
//~          ^ expected attribute arguments in parentheses: `location(...)`
    c: f32,
    #[vertex(step_mode = instance)]
//~          ^ unknown vertex attribute, expected `location`, `instance` or `crate`
    d: f32,
    #[vertex]
//~   ^ expected attribute arguments in parentheses: #[vertex(...)]
    e: f32,
    #[vertex(location(1) 2)]
//~                      ^ expected `,`
    f: f32,
    #[vertex(location(4294967295))]
    g: f32,
    h: f32,
//~ ^ the location after 4294967295 is past the largest `u32`
}

#[derive(VertexLayout)]
#[vertex(crate = bufkit)]
//~              ^ expected `crate = "..."`: the path of the bufkit crate, as a string
struct Crates {
    #[vertex(crate = "::bufkit")]
//~          ^ `crate` belongs on the struct
    a: f32,
}

// The root path given, the struct derives.
#[derive(VertexLayout)]
#[vertex(crate = "::bufkit", location(1))]
struct Rooted {
    a: f32,
}

#[derive(VertexLayout)]
struct Names {
    active: f32,
//~ ^ `active` is a reserved word in WGSL
}

#[derive(VertexLayout)]
struct Generic<T> {
//~            ^ WGSL has no generics: `VertexLayout` takes a struct without type or const parameters
    a: T,
}

#[derive(VertexLayout)]
//~      ^ Only non empty structs with named fields are supported!
struct Tuple(f32);

fn main() {}
