//! A crate that depends on bufkit under another name.

use gpu::{ShaderType, StorageBuffer, Vec4, WgslStruct};

/// A colour and its weight.
#[derive(ShaderType, WgslStruct, Debug, Clone, Copy, PartialEq)]
#[shader(crate = "::gpu")]
pub struct Tint {
    /// The colour.
    pub color: Vec4<f32>,
    /// Its weight.
    #[shader(size(16))]
    pub weight: f32,
}

/// The tint's bytes, as a shader reads them.
///
/// # Errors
///
/// When the buffer refuses it.
pub fn bytes(tint: &Tint) -> Result<Vec<u8>, gpu::Error> {
    let mut buffer = StorageBuffer::new(Vec::new());
    buffer.write(tint)?;
    Ok(buffer.into_inner())
}

#[cfg(test)]
mod tests {
    use super::{bytes, Tint};
    use gpu::Vec4;

    #[test]
    fn the_tint_is_written_and_declared() {
        let tint = Tint { color: Vec4::new(1.0, 0.5, 0.25, 1.0), weight: 2.0 };
        let written = bytes(&tint).unwrap();
        assert_eq!(written.len(), 32);
        assert_eq!(gpu::from_bytes::<Tint>(&written).unwrap(), tint);
        assert!(gpu::wgsl_declarations::<Tint>().contains("struct Tint"));
    }
}
