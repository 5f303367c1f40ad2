// Errors of the derive, reported where they belong.
#[derive(bufkit::ShaderType)]
enum NotAStruct {
    A,
}

#[derive(Debug, ShaderType)]
struct BadAttribute {
    #[shader(alignment(4))]
    a: u32,
}

#[derive(ShaderType)]
#[derive(WgslStruct)]
struct Fine {
    a: u32,
}

mod m {
    #[derive(ShaderType)]
        struct Tuple(u32);
}

#[derive(WgslStruct, bufkit::ShaderType)]
struct BothBad {
    #[shader(alignment(4))]
    a: u32,
}

// The vertex derive's error, at the field's location.
#[derive(VertexLayout)]
struct VertexBad {
    a: f32,
    #[vertex(location(0))]
    b: f32,
}
