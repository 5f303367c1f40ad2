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
