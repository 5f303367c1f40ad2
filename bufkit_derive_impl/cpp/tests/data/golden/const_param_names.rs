/// Const parameters named like the emitted code's locals: those locals (and only those) take fresh names, and
/// the field-init shorthands that name them keep their fields.
#[derive(ShaderType)]
struct S<const offset: usize, const min_size: usize, const offsets: usize, const writer: usize, const nr_of_el: usize> {
    a: [u32; offset],
    #[shader(size(runtime))]
    b: Vec<[u32; nr_of_el]>,
}
