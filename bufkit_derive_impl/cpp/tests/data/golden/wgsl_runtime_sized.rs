#[derive(WgslStruct)]
struct Particles {
    count: ArrayLength,
    #[shader(size(runtime))]
    items: Vec<Particle>,
}
