//! Loads the derive built with the toolchain under test and checks what it derived.

use bufkit::{ShaderType, StorageBuffer, Vec3};

#[derive(ShaderType, Debug, PartialEq)]
struct Light {
    position: Vec3<f32>,
    intensity: f32,
    #[shader(align(16))]
    color: Vec3<f32>,
    counts: [u32; 3],
}

fn main() {
    assert_eq!(Light::METADATA.alignment().get(), 16);
    assert_eq!(Light::METADATA.offset(1), 12);
    assert_eq!(Light::METADATA.offset(3), 28);
    let light = Light {
        position: Vec3::new(1.0, 2.0, 3.0),
        intensity: 4.0,
        color: Vec3::new(0.5, 0.25, 1.0),
        counts: [7, 8, 9],
    };
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(&light).unwrap();
    assert_eq!(buffer.create::<Light>().unwrap(), light);
    println!("derive ok");
}
