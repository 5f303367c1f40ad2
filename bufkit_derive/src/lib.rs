//! The `ShaderType` derive. All of the work happens in `bufkit_derive_impl`; this crate only registers the
//! derive with the compiler and names the runtime library's root path.

extern crate proc_macro;

use proc_macro::TokenStream;

/// Derives the layout metadata, the layout checks and the buffer I/O of a struct with named fields.
///
/// Fields may carry `#[shader(align(N))]`, `#[shader(size(N))]` and, on the last field,
/// `#[shader(size(runtime))]`. See the `bufkit` crate for the traits that the derive implements.
#[proc_macro_derive(ShaderType, attributes(shader))]
pub fn derive_shader_type(input: TokenStream) -> TokenStream {
    let root: TokenStream = "::bufkit".parse().unwrap();
    bufkit_derive_impl::derive_shader_type(input, root)
}
