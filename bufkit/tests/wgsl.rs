//! WGSL declarations of derived structs: their text, every supported type's spelling, dependencies declared
//! once and first, and a name two different structs share.

use std::sync::atomic::{AtomicI32, AtomicU32};

use bufkit::{
    wgsl_declarations, wgsl_type, ArrayLength, Mat2x2, Mat2x3, Mat2x4, Mat3x2, Mat3x3, Mat3x4, Mat4x2, Mat4x3, Mat4x4,
    ShaderType, Vec2, Vec3, Vec4, WgslDeclarations, WgslStruct, WgslType,
};

#[test]
fn every_supported_type_has_its_wgsl_spelling() {
    let cases: &[(String, &str)] = &[
        (wgsl_type::<f32>(), "f32"),
        (wgsl_type::<i32>(), "i32"),
        (wgsl_type::<u32>(), "u32"),
        (wgsl_type::<AtomicU32>(), "atomic<u32>"),
        (wgsl_type::<AtomicI32>(), "atomic<i32>"),
        (wgsl_type::<ArrayLength>(), "u32"),
        (wgsl_type::<Vec2<f32>>(), "vec2<f32>"),
        (wgsl_type::<Vec3<i32>>(), "vec3<i32>"),
        (wgsl_type::<Vec4<u32>>(), "vec4<u32>"),
        (wgsl_type::<Mat2x2<f32>>(), "mat2x2<f32>"),
        (wgsl_type::<Mat2x3<f32>>(), "mat2x3<f32>"),
        (wgsl_type::<Mat2x4<f32>>(), "mat2x4<f32>"),
        (wgsl_type::<Mat3x2<f32>>(), "mat3x2<f32>"),
        (wgsl_type::<Mat3x3<f32>>(), "mat3x3<f32>"),
        (wgsl_type::<Mat3x4<f32>>(), "mat3x4<f32>"),
        (wgsl_type::<Mat4x2<f32>>(), "mat4x2<f32>"),
        (wgsl_type::<Mat4x3<f32>>(), "mat4x3<f32>"),
        (wgsl_type::<Mat4x4<f32>>(), "mat4x4<f32>"),
        (wgsl_type::<[f32; 4]>(), "array<f32, 4>"),
        (wgsl_type::<[[Vec3<f32>; 2]; 3]>(), "array<array<vec3<f32>, 2>, 3>"),
        (wgsl_type::<Vec<Mat4x4<f32>>>(), "array<mat4x4<f32>>"),
        (wgsl_type::<[u32]>(), "array<u32>"),
        (wgsl_type::<Light>(), "Light"),
        (wgsl_type::<[Light; 2]>(), "array<Light, 2>"),
    ];
    for (got, want) in cases {
        assert_eq!(got, want);
    }
}

#[derive(ShaderType, WgslStruct)]
struct Light {
    color: Vec3<f32>,
    intensity: f32,
}

#[derive(ShaderType, WgslStruct)]
struct Attributes {
    #[shader(size(16))]
    a: u32,
    #[doc = "not a shader attribute"]
    #[shader(align(32), size(32))]
    b: f32,
    c: u32,
}

#[derive(ShaderType, WgslStruct)]
struct Scene {
    sun: Light,
    lamps: [Light; 4],
    attributes: Attributes,
}

#[derive(ShaderType, WgslStruct)]
struct Lights {
    count: ArrayLength,
    #[shader(align(64))]
    scene: Scene,
    #[shader(size(runtime))]
    items: Vec<Light>,
}

// `Scene`'s `attributes` gets the `@align(32)` that WGSL gives it anyway: naga 31 would align `Attributes`
// by its members' types alone (4) and place the member at offset 144 instead of 160.
#[test]
fn a_declaration_carries_its_members_attributes_and_dependencies_once_first() {
    let want = "\
struct Light {
    color: vec3<f32>,
    intensity: f32,
}

struct Attributes {
    @size(16) a: u32,
    @align(32) @size(32) b: f32,
    c: u32,
}

struct Scene {
    sun: Light,
    lamps: array<Light, 4>,
    @align(32) attributes: Attributes,
}

struct Lights {
    count: u32,
    @align(64) scene: Scene,
    items: array<Light>,
}
";
    assert_eq!(wgsl_declarations::<Lights>(), want);
    // A type that names no struct needs no declaration.
    assert_eq!(wgsl_declarations::<[Vec4<f32>; 3]>(), "");
    // Through an array, the element's declaration.
    assert_eq!(wgsl_declarations::<Vec<Light>>(), wgsl_declarations::<Light>());
    assert_eq!(wgsl_declarations::<[Light; 2]>(), wgsl_declarations::<Light>());
    assert_eq!(wgsl_declarations::<[Light]>(), wgsl_declarations::<Light>());
    assert_eq!(wgsl_declarations::<&[Light]>(), wgsl_declarations::<Light>());
}

// `Attributes` aligns to 32 by its `@align(32)` member, its members' types to 4: a member holding it through
// any array keeps the `@align(32)` that naga 31 would otherwise leave out, and declares it first.
#[derive(ShaderType, WgslStruct)]
struct InArray {
    a: [Attributes; 2],
}

#[derive(ShaderType, WgslStruct)]
struct InVec {
    #[shader(size(runtime))]
    a: Vec<Attributes>,
}

#[derive(ShaderType, WgslStruct)]
struct InSlice<'a> {
    #[shader(size(runtime))]
    a: &'a [Attributes],
}

#[test]
fn a_member_through_an_array_keeps_its_elements_alignment() {
    let attributes = wgsl_declarations::<Attributes>();
    let cases = [
        (wgsl_declarations::<InArray>(), "InArray", "array<Attributes, 2>"),
        (wgsl_declarations::<InVec>(), "InVec", "array<Attributes>"),
        (wgsl_declarations::<InSlice<'static>>(), "InSlice", "array<Attributes>"),
    ];
    for (got, name, ty) in cases {
        assert_eq!(got, format!("{attributes}\nstruct {name} {{\n    @align(32) a: {ty},\n}}\n"), "{name}");
    }
}

#[test]
fn several_roots_share_their_declarations() {
    let d = WgslDeclarations::new().with::<Light>().with::<Lights>().with::<Scene>().with::<Light>();
    // Each struct once, in an order where every struct follows those it uses.
    let order: Vec<&str> = d.as_str().lines().filter_map(|l| l.strip_prefix("struct ")).collect();
    assert_eq!(order, ["Light {", "Attributes {", "Scene {", "Lights {"]);
    assert_eq!(d.to_string(), String::from(d.clone()));
}

#[test]
fn the_members_are_there_for_tools() {
    let m = Attributes::WGSL_MEMBERS;
    assert_eq!(Attributes::WGSL_NAME, "Attributes");
    assert_eq!(m.iter().map(|m| m.name()).collect::<Vec<_>>(), ["a", "b", "c"]);
    assert_eq!((m[0].align(), m[0].size(), m[0].alignment()), (None, Some(16), 4));
    assert_eq!((m[1].align(), m[1].size(), m[1].alignment()), (Some(32), Some(32), 32));
    assert_eq!(m[2].wgsl_type(), "u32");
    assert_eq!(format!("{:?}", m[1]), r#"WgslMember { name: "b", align: Some(32), size: Some(32), type: "f32" }"#);
    assert_eq!((m[0].type_layout(), Scene::WGSL_MEMBERS[1].type_layout()), ((4, 4), (16, 64)));
    // An array's element, as the shader check walks it, keeps its spelling.
    let bufkit::private::WgslShape::Array { count, element } = <[Vec3<f32>; 2] as WgslType>::wgsl_shape() else {
        panic!("an array's shape is an array")
    };
    assert_eq!((count, element.wgsl_type(), format!("{element:?}")), (Some(2), "vec3<f32>".into(), "vec3<f32>".into()));
}

// naga and wgpu take types and offsets below 2 GiB: a member at or past that is refused where it is made.
#[test]
fn members_of_2_gib_or_more_are_refused() {
    use bufkit::WgslMember;
    let refused = |make: fn() -> WgslMember| {
        std::panic::catch_unwind(make).err().map(|e| e.downcast_ref::<&str>().map_or(String::new(), |s| s.to_string()))
    };
    let too_large = "this type's WGSL size is 2 GiB or more";
    let size_too_large = "a WGSL member's `@size` must be below 2 GiB";
    #[rustfmt::skip]
    let cases: [(&str, Option<String>, Option<&str>); 5] = [
        ("a type just below 2 GiB", refused(|| WgslMember::of::<[u32; (1 << 29) - 1]>("a", None, None)), None),
        ("a type of 2 GiB", refused(|| WgslMember::of::<[u32; 1 << 29]>("a", None, None)), Some(too_large)),
        ("a @size of 2 GiB - 1", refused(|| WgslMember::of::<u32>("a", None, Some(i32::MAX as u64))), None),
        ("a @size of 2 GiB", refused(|| WgslMember::of::<u32>("a", None, Some(1 << 31))), Some(size_too_large)),
        ("a @size far past it", refused(|| WgslMember::of::<u32>("a", None, Some(u64::MAX))), Some(size_too_large)),
    ];
    for (name, got, want) in cases {
        let meets = match (&got, want) {
            (None, None) => true,
            (Some(message), Some(start)) => message.starts_with(start),
            _ => false,
        };
        assert!(meets, "{name}: refused with {got:?}, expected {want:?}");
    }
}

// Raw identifiers that WGSL takes are written without `r#`.
#[derive(ShaderType, WgslStruct)]
struct r#Raw {
    r#color: Vec4<f32>,
}

#[test]
fn raw_names() {
    assert_eq!(Raw::WGSL_NAME, "Raw");
    assert_eq!(Raw::WGSL_MEMBERS[0].name(), "color");
}

// Lifetimes are not part of the shader: a struct over a borrowed tail is declared as its owned twin.
#[derive(ShaderType, WgslStruct)]
struct Borrowed<'a> {
    count: ArrayLength,
    #[shader(size(runtime))]
    lights: &'a [Light],
}

#[test]
fn a_struct_with_a_lifetime_is_declared_without_it() {
    assert_eq!(
        wgsl_declarations::<Borrowed<'static>>(),
        "struct Light {\n    color: vec3<f32>,\n    intensity: f32,\n}\n\n\
         struct Borrowed {\n    count: u32,\n    lights: array<Light>,\n}\n"
    );
}

mod elsewhere {
    #[derive(bufkit::ShaderType, bufkit::WgslStruct)]
    pub struct Light {
        pub other: u32,
    }
}

#[derive(ShaderType, WgslStruct)]
struct Both {
    a: Light,
    b: elsewhere::Light,
}

#[test]
#[should_panic(expected = "two different structs are both named `Light` in WGSL")]
fn two_structs_of_one_name_cannot_share_a_shader() {
    wgsl_declarations::<Both>();
}

#[cfg(feature = "glam")]
#[test]
fn glam_types_are_spelled_as_wgsl_types() {
    assert_eq!(wgsl_type::<glam::Vec3A>(), "vec3<f32>");
    assert_eq!(wgsl_type::<glam::UVec2>(), "vec2<u32>");
    assert_eq!(wgsl_type::<glam::Mat3A>(), "mat3x3<f32>");
    assert_eq!(wgsl_type::<[glam::Mat4; 2]>(), "array<mat4x4<f32>, 2>");
}

#[cfg(feature = "mint")]
#[test]
fn mint_types_are_spelled_as_wgsl_types() {
    assert_eq!(wgsl_type::<mint::Vector3<i32>>(), "vec3<i32>");
    // Rows first in mint: 2 rows and 3 columns.
    assert_eq!(wgsl_type::<mint::ColumnMatrix2x3<f32>>(), "mat3x2<f32>");
    assert_eq!(wgsl_type::<mint::ColumnMatrix4<f32>>(), "mat4x4<f32>");
}
