//! The compute harness on hand-made bytes, before any derived type is involved: if these fail, the
//! GPU case tests cannot be trusted either.

use bufkit_gpu_tests::gpu::{bytes_of, Binding, Gpu};

#[test]
fn uniform_and_storage_inputs_reach_the_shader_word_for_word() {
    let gpu = Gpu::open();
    // vec3 followed by a scalar that shares its 16-byte slot, then a vec2 at 16.
    let shader = r#"
        struct S { a: vec3<u32>, b: u32, c: vec2<u32> }
        @group(0) @binding(0) var<uniform> u: S;
        @group(0) @binding(1) var<storage, read> s: S;
        @group(0) @binding(2) var<storage, read_write> out: array<u32>;
        @compute @workgroup_size(1) fn main() {
            out[0] = u.a.x; out[1] = u.a.y; out[2] = u.a.z; out[3] = u.b; out[4] = u.c.x; out[5] = u.c.y;
            out[6] = s.a.x; out[7] = s.a.y; out[8] = s.a.z; out[9] = s.b; out[10] = s.c.x; out[11] = s.c.y;
        }"#;
    let u: Vec<u32> = vec![0x1111_0001, 0x2222_0002, 0x3333_0003, 0x4444_0004, 0x5555_0005, 0x6666_0006, 0, 0];
    let s: Vec<u32> = u.iter().map(|w| !w).collect();
    let out = gpu
        .run_words(shader, &[Binding::uniform(bytes_of(&u)), Binding::storage(bytes_of(&s))], 12, &[])
        .unwrap();
    assert_eq!(&out[..6], &u[..6]);
    assert_eq!(&out[6..], &s[..6]);
}

#[test]
fn bytes_written_by_the_shader_come_back_in_place() {
    let gpu = Gpu::open();
    let shader = r#"
        struct S { a: f32, b: vec3<i32>, c: u32 }
        @group(0) @binding(0) var<storage, read_write> out: S;
        @compute @workgroup_size(1) fn main() {
            out = S(1.5, vec3<i32>(-1, -2, 0x7fffffff), 0xdeadbeefu);
        }"#;
    let read = gpu.run(shader, &[Binding::output(32)], &[]).unwrap();
    let mut expected = Vec::new();
    expected.extend(1.5f32.to_le_bytes());
    expected.extend([0u8; 12]); // vec3<i32> starts at 16
    expected.extend((-1i32).to_le_bytes());
    expected.extend((-2i32).to_le_bytes());
    expected.extend(i32::MAX.to_le_bytes());
    expected.extend(0xdead_beefu32.to_le_bytes());
    assert_eq!(read[0], expected);
}

#[test]
fn each_dynamic_offset_selects_its_own_window() {
    let gpu = Gpu::open();
    let stride = gpu.min_uniform_offset_alignment().max(gpu.min_storage_offset_alignment()) as usize;
    let shader = r#"
        @group(0) @binding(0) var<uniform> u: vec4<u32>;
        @group(0) @binding(1) var<storage, read> s: vec4<u32>;
        @group(0) @binding(2) var<storage, read_write> out: array<u32>;
        @compute @workgroup_size(1) fn main() {
            out[0] = u.x; out[1] = u.w; out[2] = s.y; out[3] = s.z;
        }"#;
    let mut bytes = vec![0u8; stride * 3];
    for window in 0..3u32 {
        let words = [window * 16 + 1, window * 16 + 2, window * 16 + 3, window * 16 + 4];
        bytes[window as usize * stride..][..16].copy_from_slice(&bytes_of(&words));
    }
    for window in 0..3u32 {
        let offset = window * stride as u32;
        let out = gpu
            .run_words(
                shader,
                &[Binding::uniform(bytes.clone()).dynamic(16), Binding::storage(bytes.clone()).dynamic(16)],
                4,
                &[offset, offset],
            )
            .unwrap();
        assert_eq!(out, [window * 16 + 1, window * 16 + 4, window * 16 + 2, window * 16 + 3], "window {window}");
    }
}

#[test]
fn array_length_counts_the_bound_bytes() {
    let gpu = Gpu::open();
    let shader = r#"
        struct S { head: vec2<u32>, items: array<vec3<f32>> }
        @group(0) @binding(0) var<storage, read> s: S;
        @group(0) @binding(1) var<storage, read_write> out: array<u32>;
        @compute @workgroup_size(1) fn main() { out[0] = arrayLength(&s.items); }"#;
    // head at 0, items from 16 with stride 16: five elements take 16 + 5 * 16 bytes.
    for n in [1usize, 5] {
        let out = gpu.run_words(shader, &[Binding::storage(vec![0u8; 16 + n * 16])], 1, &[]).unwrap();
        assert_eq!(out, [n as u32]);
    }
}

#[test]
fn a_faulty_shader_is_an_error_not_a_hang() {
    let gpu = Gpu::open();
    let err = gpu
        .run_words("@compute @workgroup_size(1) fn main() { let x: u32 = 1.5; }", &[], 1, &[])
        .unwrap_err();
    assert!(err.contains("validation"), "{err}");
}
