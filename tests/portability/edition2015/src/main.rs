//! Every part of the expansions (layout checks, bounds of generic fields, sizes of runtime-sized arrays, the
//! I/O, the WGSL declarations) names `::core`; in this edition `::core` at the user's span would be this crate's own root.

extern crate bufkit;

use bufkit::{ArrayLength, ShaderSize, ShaderType, StorageBuffer, UniformBuffer, Vec3, Vec4, WgslStruct};

#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
struct Uniforms {
    position: Vec3<f32>,
    intensity: f32,
    #[shader(size(32))]
    color: Vec4<f32>,
}

#[derive(ShaderType, Debug, PartialEq)]
struct Generic<T: ShaderType + ShaderSize, const N: usize> {
    #[shader(align(16))]
    item: T,
    many: [T; N],
}

#[derive(ShaderType, WgslStruct, Debug, PartialEq)]
struct Particles {
    length: ArrayLength,
    #[shader(size(runtime))]
    items: Vec<Vec4<f32>>,
}

fn main() {
    let u = Uniforms { position: Vec3::new(1.0, 2.0, 3.0), intensity: 4.0, color: Vec4::new(1.0, 1.0, 0.0, 1.0) };
    let mut ub = UniformBuffer::new(Vec::new());
    ub.write(&u).unwrap();
    assert_eq!(ub.create::<Uniforms>().unwrap(), u);

    let g = Generic::<u32, 2> { item: 5, many: [6, 7] };
    let mut sb = StorageBuffer::new(Vec::new());
    sb.write(&g).unwrap();
    assert_eq!(sb.create::<Generic<u32, 2>>().unwrap(), g);

    let p = Particles { length: ArrayLength, items: vec![Vec4::new(1.0, 2.0, 3.0, 4.0)] };
    let mut pb = StorageBuffer::new(Vec::new());
    pb.write(&p).unwrap();
    assert_eq!(pb.create::<Particles>().unwrap(), p);
    assert!(bufkit::wgsl_declarations::<Particles>().contains("struct Particles"));
    assert!(bufkit::wgsl_declarations::<Uniforms>().contains("struct Uniforms"));
    println!("edition 2015 ok");
}
