//! The uniform address space's rules for the types of this crate; the rules for struct members come from
//! derived code and are checked where structs are derived.

#![allow(clippy::type_complexity)]

use bufkit::*;

fn failure(check: fn()) -> Option<String> {
    std::panic::catch_unwind(check).err().map(|e| match e.downcast::<String>() {
        Ok(s) => *s,
        Err(e) => e.downcast_ref::<&str>().map(|s| s.to_string()).unwrap_or_default(),
    })
}

#[test]
fn uniform_rules_fail_with_their_messages() {
    let stride =
        |n: u64| Some(format!("array stride must be a multiple of 16 in a uniform buffer (current stride: {n})"));
    #[rustfmt::skip]
    let cases: &[(&str, fn(), Option<String>)] = &[
        ("f32", f32::assert_uniform_compat, None),
        ("mat3x3<f32>", Mat3x3::<f32>::assert_uniform_compat, None),
        ("array<vec4<f32>, 4>", <[Vec4<f32>; 4]>::assert_uniform_compat, None),
        ("array<vec3<u32>, 2>", <[Vec3<u32>; 2]>::assert_uniform_compat, None),
        ("array<mat2x3<f32>, 2>", <[Mat2x3<f32>; 2]>::assert_uniform_compat, None),
        ("array<f32, 4>", <[f32; 4]>::assert_uniform_compat, stride(4)),
        ("array<vec2<f32>, 3>", <[Vec2<f32>; 3]>::assert_uniform_compat, stride(8)),
        ("array<mat3x2<f32>, 2>", <[Mat3x2<f32>; 2]>::assert_uniform_compat, stride(24)),
        // The outer stride (16) is fine; the inner array's is not.
        ("array<array<f32, 4>, 2>", <[[f32; 4]; 2]>::assert_uniform_compat, stride(4)),
        ("array<u32>", <Vec<u32>>::assert_uniform_compat,
         Some("runtime-sized arrays are not allowed in a uniform buffer".into())),
    ];
    for (name, check, want) in cases {
        assert_eq!(&failure(*check), want, "{name}");
    }
    // Only structs and arrays are placed at multiples of 16 inside a uniform struct.
    let min = |m: Option<AlignmentValue>| m.map(AlignmentValue::get);
    assert_eq!(min(<Vec3<f32> as ShaderType>::METADATA.uniform_min_alignment()), None);
    assert_eq!(min(<[u32; 2] as ShaderType>::METADATA.uniform_min_alignment()), Some(16));
    assert_eq!(min(<Vec<Vec2<f32>> as ShaderType>::METADATA.uniform_min_alignment()), Some(16));
}

#[test]
fn a_uniform_buffer_checks_before_it_writes() {
    let result = std::panic::catch_unwind(|| {
        let mut buffer = UniformBuffer::new(Vec::new());
        let _ = buffer.write(&[1.0f32; 4]);
        buffer.into_inner()
    });
    assert!(result.is_err());
    let mut buffer = UniformBuffer::new(Vec::new());
    buffer.write(&[Vec4::new(1.0f32, 2.0, 3.0, 4.0); 2]).unwrap();
    assert_eq!(buffer.as_ref().len(), 32);
}
