// Items that carry a derive naming ShaderType, WgslStruct or VertexLayout, at every depth, among items that do
// not.
use bufkit::ShaderType;

/// Documented.
#[derive(Debug, ShaderType, Clone)]
#[repr(C)]
pub struct Top<T: Into<Vec<u8>> = Vec<u8>>
where
    T: Fn() -> u8,
{
    a: u32,
    // An item inside an array length is found too.
    b: [f32; { #[derive(::bufkit::ShaderType)] struct InLength { x: u32 } 4 }],
}

#[derive(Clone)]
struct NotDerived {
    a: u32,
}

#[derive(ShaderTypes, Shader, WgslStructs)]
struct NearMiss {
    a: u32,
}

mod outer {
    pub(crate) fn body() {
        #[derive(Copy)]
        #[derive(bufkit::ShaderType)]
        #[derive(Clone)]
        struct InFn(u32);
    }

    impl Holder {
        const C: () = {
            #[derive(ShaderType)]
            pub(in crate::outer) struct InImpl;
        };
    }
}

macro_rules! make {
    ($t:ty) => {
        #[derive(ShaderType)]
        struct FromMacro {
            a: $t,
        }
    };
}

// Both derives, called in the order they are named; each call is handed the derive attributes below its
// own, as the compiler hands them.
#[derive(WgslStruct, bufkit::ShaderType)]
#[doc = "between"]
#[derive(Debug, ::bufkit::WgslStruct)]
struct Mixed {
    a: u32,
}

#[derive(ShaderType)]
enum Choice {
    A,
    B,
}

#[derive(ShaderType)]
union Bits {
    a: u32,
}

#[derive(ShaderType, ShaderType)]
#[derive(ShaderType)]
struct r#Raw {
    r#type: u32,
}

// The vertex derive, after the layout derive in the compiler's order: left to right.
#[derive(ShaderType, bufkit::VertexLayout)]
#[vertex(instance)]
struct Instance {
    #[vertex(location(3))]
    a: u32,
}
