//! The Rust half of the exchange between the compiler and the generator, which is written in C++.
//!
//! The compiler's token trees are walked once into a flat array of entries (the layout of the C++ `Token`):
//! a group is an entry followed by its contents and an end entry. The compiler's spans stay here, in a
//! table that the entries index: entry `k` has span id `k + 1`, id 0 is the call site. One call crosses into
//! C++ per derive; what comes back is the same kind of array, whose entries either copy an input entry
//! (`source = k + 1`, rebuilt as the compiler's own token) or are new tokens with a span chosen from the
//! table.

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_void;

const IDENT: u8 = 0;
const PUNCT: u8 = 1;
const LITERAL: u8 = 2;
const GROUP: u8 = 3;
const END: u8 = 4;

const PAREN: u8 = 0;
const BRACE: u8 = 1;
const BRACKET: u8 = 2;
const NONE: u8 = 3;

/// The byte offset of a field, in a constant. `core::mem::offset_of!` does this from Rust 1.77 on; the crates
/// still build with 1.75, where raw pointers into an uninitialised value give the same figure.
macro_rules! field_offset {
    ($ty:ty, $field:ident) => {{
        let value = std::mem::MaybeUninit::<$ty>::uninit();
        let base = value.as_ptr();
        // SAFETY: only addresses inside `value` are formed; nothing is read.
        unsafe { (std::ptr::addr_of!((*base).$field) as *const u8).offset_from(base as *const u8) as usize }
    }};
}

#[repr(C)]
#[derive(Clone, Copy)]
struct WireToken {
    text_ptr: *const u8,
    text_len: u32,
    span: u32,
    extent: u32,
    source: u32,
    kind: u8,
    sub: u8,
    reserved: [u8; 6],
}

#[repr(C)]
struct Output {
    tokens: *const WireToken,
    len: usize,
    failure: *const u8,
    failure_len: usize,
    owner: *mut c_void,
}

// The C++ side declares these two structs again (`Token` and `BkOutput` in cpp/exchange.h) and asserts the
// same layout there: a field moved on one side fails to build instead of misreading every token. Offsets are
// counted from the pointer's size, the only thing that differs between 32- and 64-bit hosts.
const PTR: usize = std::mem::size_of::<*const u8>();
const _: () = {
    assert!(std::mem::size_of::<WireToken>() == PTR + 24);
    assert!(std::mem::align_of::<WireToken>() == std::mem::align_of::<*const u8>());
    assert!(field_offset!(WireToken, text_ptr) == 0);
    assert!(field_offset!(WireToken, text_len) == PTR);
    assert!(field_offset!(WireToken, span) == PTR + 4);
    assert!(field_offset!(WireToken, extent) == PTR + 8);
    assert!(field_offset!(WireToken, source) == PTR + 12);
    assert!(field_offset!(WireToken, kind) == PTR + 16);
    assert!(field_offset!(WireToken, sub) == PTR + 17);
    assert!(field_offset!(WireToken, reserved) == PTR + 18);
    assert!(std::mem::size_of::<Output>() == 5 * PTR);
    assert!(std::mem::align_of::<Output>() == std::mem::align_of::<*const u8>());
    assert!(field_offset!(Output, tokens) == 0);
    assert!(field_offset!(Output, len) == PTR);
    assert!(field_offset!(Output, failure) == 2 * PTR);
    assert!(field_offset!(Output, failure_len) == 3 * PTR);
    assert!(field_offset!(Output, owner) == 4 * PTR);
};

/// Which derive runs; keep in step with `BkDerive` of the C++ side.
const DERIVE_SHADER_TYPE: u32 = 0;
const DERIVE_WGSL_STRUCT: u32 = 1;
const DERIVE_VERTEX_LAYOUT: u32 = 2;

// In the test build, the expansions of this thread that are not released yet.
#[cfg(feature = "internal-failure-test")]
extern "C" {
    fn bk_live_expansions() -> usize;
}

/// In the test build: everything the generator handed back has been released once the derive is done, as
/// no leak in the compiler's process would show otherwise.
fn check_released() {
    #[cfg(feature = "internal-failure-test")]
    // SAFETY: reads a counter of the C++ side.
    if unsafe { bk_live_expansions() } != 0 {
        panic!("bufkit: internal error in the derive: the generator's output was not released");
    }
}

extern "C" {
    fn bk_expand(input: *const WireToken, input_len: usize, root_start: usize, derive: u32, out: *mut Output);
    fn bk_free(owner: *mut c_void);
}

/// What the output may copy: the compiler's own leaf tokens, and the whole span of each group.
enum Original {
    Leaf(TokenTree),
    Group(Span),
    End,
}

struct Input {
    tokens: Vec<WireToken>,
    /// Text offsets into `text` until `finish` turns them into pointers.
    offsets: Vec<(usize, usize)>,
    text: String,
    spans: Vec<Span>,
    originals: Vec<Original>,
}

impl Input {
    fn new() -> Self {
        Input {
            tokens: Vec::new(),
            offsets: Vec::new(),
            text: String::new(),
            spans: vec![Span::call_site()],
            originals: Vec::new(),
        }
    }

    fn push(&mut self, kind: u8, sub: u8, text: Option<&str>, span: Span, original: Original) -> usize {
        let index = self.tokens.len();
        let start = self.text.len();
        if let Some(t) = text {
            self.text.push_str(t);
        }
        self.offsets.push((start, self.text.len() - start));
        self.tokens.push(WireToken {
            text_ptr: std::ptr::null(),
            text_len: 0,
            span: (index + 1) as u32,
            extent: 1,
            source: (index + 1) as u32,
            kind,
            sub,
            reserved: [0; 6],
        });
        self.spans.push(span);
        self.originals.push(original);
        index
    }

    /// Walks a stream without recursion, so that nesting depth costs heap, not stack.
    fn flatten(&mut self, stream: TokenStream) {
        let mut stack: Vec<(proc_macro::token_stream::IntoIter, usize, Span, u8)> = Vec::new();
        let mut iter = stream.into_iter();
        loop {
            let tree = match iter.next() {
                Some(t) => t,
                None => match stack.pop() {
                    Some((outer, open, close_span, delim)) => {
                        let end = self.push(END, delim, None, close_span, Original::End);
                        self.tokens[open].extent = (end - open + 1) as u32;
                        iter = outer;
                        continue;
                    }
                    None => break,
                },
            };
            match tree {
                TokenTree::Group(g) => {
                    let delim = match g.delimiter() {
                        Delimiter::Parenthesis => PAREN,
                        Delimiter::Brace => BRACE,
                        Delimiter::Bracket => BRACKET,
                        Delimiter::None => NONE,
                    };
                    let open = self.push(GROUP, delim, None, g.span_open(), Original::Group(g.span()));
                    let inner = g.stream().into_iter();
                    let outer = std::mem::replace(&mut iter, inner);
                    stack.push((outer, open, g.span_close(), delim));
                }
                TokenTree::Ident(i) => {
                    let text = i.to_string();
                    let span = i.span();
                    self.push(IDENT, 0, Some(&text), span, Original::Leaf(TokenTree::Ident(i)));
                }
                TokenTree::Punct(p) => {
                    let mut buf = [0u8; 4];
                    let text = p.as_char().encode_utf8(&mut buf);
                    let sub = if p.spacing() == Spacing::Joint { 1 } else { 0 };
                    let span = p.span();
                    self.push(PUNCT, sub, Some(text), span, Original::Leaf(TokenTree::Punct(p)));
                }
                TokenTree::Literal(l) => {
                    let text = l.to_string();
                    let span = l.span();
                    // The C++ side reads the literal's kind from its text.
                    self.push(LITERAL, 0, Some(&text), span, Original::Leaf(TokenTree::Literal(l)));
                }
            }
        }
    }

    /// Points every entry at its text, once the text no longer moves.
    fn finish(&mut self) {
        let base = self.text.as_ptr();
        for (t, &(start, len)) in self.tokens.iter_mut().zip(&self.offsets) {
            // SAFETY: `start + len` lies within `text`, which is not changed again while the entries live.
            t.text_ptr = unsafe { base.add(start) };
            t.text_len = len as u32;
        }
    }
}

fn delimiter(sub: u8) -> Delimiter {
    match sub {
        PAREN => Delimiter::Parenthesis,
        BRACE => Delimiter::Brace,
        BRACKET => Delimiter::Bracket,
        _ => Delimiter::None,
    }
}

/// Span id of the mixed-site (hygienic) span; keep in step with `kMixedSite` of the C++ side.
const MIXED_SITE: u32 = 0xFFFF_FFFE;

fn new_literal(text: &str, span: Span) -> TokenTree {
    let mut lit = match plain_literal(text) {
        Some(l) => l,
        None => match text.parse::<Literal>() {
            Ok(l) => l,
            // The generator only writes literals it has formed itself; a malformed one is its fault.
            Err(_) => panic!("bufkit: internal error in the derive: malformed literal `{}`", text),
        },
    };
    lit.set_span(span);
    TokenTree::Literal(lit)
}

/// The literals the generator writes most (`3usize`, `16u64`, `0`, strings without escapes), made without
/// asking the compiler to parse their text.
fn plain_literal(text: &str) -> Option<Literal> {
    let b = text.as_bytes();
    let n = b.len();
    if n >= 2 && b[0] == b'"' && b[n - 1] == b'"' {
        let mut i = 1;
        while i < n - 1 {
            if b[i] == b'\\' || b[i] == b'"' {
                return None;
            }
            i += 1;
        }
        return Some(Literal::string(&text[1..n - 1]));
    }
    let mut digits = 0;
    let mut value: u64 = 0;
    while digits < n && b[digits].is_ascii_digit() {
        value = value.checked_mul(10)?.checked_add(u64::from(b[digits] - b'0'))?;
        digits += 1;
    }
    if digits == 0 || (digits > 1 && b[0] == b'0') {
        return None;
    }
    match &text[digits..] {
        "" => Some(Literal::u64_unsuffixed(value)),
        "usize" => Some(Literal::usize_suffixed(usize::try_from(value).ok()?)),
        "u64" => Some(Literal::u64_suffixed(value)),
        _ => None,
    }
}

/// The text of an output token.
///
/// # Safety
/// The C++ side keeps the text alive until `bk_free`, which runs after the rebuild.
unsafe fn text_of(t: &WireToken) -> &str {
    // A raw slice pointer rather than `slice::from_raw_parts`, whose debug checks would run per token in the
    // usual unoptimised build of a proc-macro crate.
    std::str::from_utf8_unchecked(&*std::ptr::slice_from_raw_parts(t.text_ptr, t.text_len as usize))
}

// This runs once per output token, and a proc-macro crate is usually built without optimisation: the loop
// keeps to plain comparisons and indexing.
fn rebuild(input: &Input, tokens: &[WireToken]) -> TokenStream {
    let spans = &input.spans[..];
    let originals = &input.originals[..];
    let call_site = Span::call_site();
    let mixed_site = Span::mixed_site();
    let mut stack: Vec<(Vec<TokenTree>, Delimiter, Span)> = Vec::new();
    let mut current: Vec<TokenTree> = Vec::with_capacity(tokens.len());
    for t in tokens {
        let id = t.span as usize;
        let span = if id < spans.len() {
            spans[id]
        } else if t.span == MIXED_SITE {
            mixed_site
        } else {
            call_site
        };
        let source = t.source as usize;
        let original = if source != 0 && source <= originals.len() { Some(&originals[source - 1]) } else { None };
        match t.kind {
            GROUP => {
                let span = match original {
                    Some(Original::Group(s)) => *s,
                    _ => span,
                };
                // The group's entry count bounds its trees: no growth while its contents are pushed.
                let inner = Vec::with_capacity(t.extent as usize);
                stack.push((std::mem::replace(&mut current, inner), delimiter(t.sub), span));
            }
            END => {
                if let Some((outer, delim, span)) = stack.pop() {
                    close(&mut current, outer, delim, span);
                }
            }
            _ => {
                if let Some(Original::Leaf(tree)) = original {
                    current.push(tree.clone());
                    continue;
                }
                match t.kind {
                    IDENT => {
                        // SAFETY: see `text_of`.
                        let text = unsafe { text_of(t) };
                        let b = text.as_bytes();
                        if b.len() > 2 && b[0] == b'r' && b[1] == b'#' {
                            current.push(TokenTree::Ident(Ident::new_raw(&text[2..], span)))
                        } else {
                            current.push(TokenTree::Ident(Ident::new(text, span)))
                        }
                    }
                    PUNCT => {
                        let spacing = if t.sub == 1 { Spacing::Joint } else { Spacing::Alone };
                        // SAFETY: a punctuation token's text is its one ASCII character (see `text_of`).
                        let c = if t.text_len == 0 { '?' } else { (unsafe { *t.text_ptr }) as char };
                        let mut p = Punct::new(c, spacing);
                        p.set_span(span);
                        current.push(TokenTree::Punct(p));
                    }
                    // SAFETY: see `text_of`.
                    _ => current.push(new_literal(unsafe { text_of(t) }, span)),
                }
            }
        }
    }
    // Close whatever the output left open (it never does), so that nothing is lost.
    while let Some((outer, delim, span)) = stack.pop() {
        close(&mut current, outer, delim, span);
    }
    current.into_iter().collect()
}

/// Ends the group whose trees are `current`: they become one tree of `outer`, which becomes current again.
fn close(current: &mut Vec<TokenTree>, outer: Vec<TokenTree>, delim: Delimiter, span: Span) {
    let inner: TokenStream = std::mem::replace(current, outer).into_iter().collect();
    let mut g = Group::new(delim, inner);
    g.set_span(span);
    current.push(TokenTree::Group(g));
}

/// Runs the `ShaderType` derive on `input` (the item's tokens) with `root` (the runtime library's path) and
/// returns the expansion. An internal failure of the generator becomes a panic carrying its message, which
/// the compiler reports as the derive's error.
pub fn derive_shader_type(input: TokenStream, root: TokenStream) -> TokenStream {
    expand(input, root, DERIVE_SHADER_TYPE)
}

/// Runs the `WgslStruct` derive, as [`derive_shader_type`] runs its own.
pub fn derive_wgsl_struct(input: TokenStream, root: TokenStream) -> TokenStream {
    expand(input, root, DERIVE_WGSL_STRUCT)
}

/// Runs the `VertexLayout` derive, as [`derive_shader_type`] runs its own.
pub fn derive_vertex_layout(input: TokenStream, root: TokenStream) -> TokenStream {
    expand(input, root, DERIVE_VERTEX_LAYOUT)
}

fn expand(input: TokenStream, root: TokenStream, derive: u32) -> TokenStream {
    let mut wire = Input::new();
    wire.flatten(input);
    let root_start = wire.tokens.len();
    wire.flatten(root);
    wire.finish();

    let mut out = Output {
        tokens: std::ptr::null(),
        len: 0,
        failure: std::ptr::null(),
        failure_len: 0,
        owner: std::ptr::null_mut(),
    };
    // SAFETY: the entries and the text they point to live until the call returns; the C++ entry catches
    // every failure and reports it through `out`.
    unsafe { bk_expand(wire.tokens.as_ptr(), wire.tokens.len(), root_start, derive, &mut out) };

    struct Owner(*mut c_void);
    impl Drop for Owner {
        fn drop(&mut self) {
            if !self.0.is_null() {
                // SAFETY: the pointer came from `bk_expand` and is released once.
                unsafe { bk_free(self.0) }
            }
        }
    }
    let owner = Owner(out.owner);

    if !out.failure.is_null() {
        // SAFETY: the message lives until `owner` is dropped (or is static).
        let message =
            unsafe { String::from_utf8_lossy(std::slice::from_raw_parts(out.failure, out.failure_len)).into_owned() };
        drop(owner);
        check_released();
        panic!("{}", message);
    }
    let tokens: &[WireToken] = if out.len == 0 {
        &[]
    } else {
        // SAFETY: `out.tokens` holds `out.len` entries that live until `owner` is dropped.
        unsafe { std::slice::from_raw_parts(out.tokens, out.len) }
    };
    let result = rebuild(&wire, tokens);
    drop(owner);
    check_released();
    result
}
