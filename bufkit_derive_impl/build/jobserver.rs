//! A client of cargo's jobserver (make's protocol). The build script runs on one token of its own; each
//! compiler started beside another takes one more, so that `-jN` counts the compilers too. A token goes back
//! when its `Token` is dropped, so that no path out of the script (an error, a panic) keeps one.
//!
//! Tokens are only ever tried for, never waited for: waiting while an own compiler runs on the script's token
//! could wait for ever (at -j1 there is no other token), so the script takes a token or the slot of a
//! compiler that ended.
//!
//! Unix only: the pipe (`--jobserver-auth=R,W`, the older `--jobserver-fds=R,W`) and the named pipe
//! (`fifo:PATH`). Elsewhere (cargo's semaphore on Windows) there is no client and the build keeps to cargo's
//! job count: nothing here could compile that code for a Windows target.

#[cfg(unix)]
use std::fs;

pub struct Jobserver {
    #[cfg(unix)]
    read: fs::File,
    #[cfg(unix)]
    write: fs::File,
}

/// A token taken from the jobserver, given back as it was read when dropped.
pub struct Token {
    #[cfg(unix)]
    write: fs::File,
    #[cfg(unix)]
    byte: u8,
}

impl Drop for Token {
    fn drop(&mut self) {
        #[cfg(unix)]
        {
            use std::io::Write;
            let _ = (&self.write).write_all(&[self.byte]);
        }
    }
}

// O_NONBLOCK, for this script's own opening of the jobserver's pipe (other holders keep theirs blocking).
#[cfg(all(unix, any(target_arch = "mips", target_arch = "mips64")))]
const O_NONBLOCK: i32 = 0x80;
#[cfg(all(unix, any(target_arch = "sparc", target_arch = "sparc64")))]
const O_NONBLOCK: i32 = 0x4000;
#[cfg(all(
    unix,
    any(target_os = "linux", target_os = "android"),
    not(any(target_arch = "mips", target_arch = "mips64", target_arch = "sparc", target_arch = "sparc64"))
))]
const O_NONBLOCK: i32 = 0o4000;
#[cfg(all(unix, not(any(target_os = "linux", target_os = "android"))))]
const O_NONBLOCK: i32 = 0x0004;

impl Jobserver {
    /// The jobserver that cargo's `CARGO_MAKEFLAGS` names, if it can be opened.
    pub fn from_makeflags(flags: &str) -> Option<Jobserver> {
        let mut auth = None;
        for word in flags.split_whitespace() {
            if let Some(v) = word.strip_prefix("--jobserver-auth=") {
                auth = Some(v.to_string());
            } else if let Some(v) = word.strip_prefix("--jobserver-fds=") {
                if auth.is_none() {
                    auth = Some(v.to_string());
                }
            }
        }
        Jobserver::open(&auth?)
    }

    /// Opens the pipe anew, without blocking: a named one by its path; inherited descriptors through
    /// /proc/self/fd, which gives this process a description of its own. Elsewhere an inherited pipe is
    /// shared with every other holder, and its mode cannot be changed for this script alone: then there is no
    /// client, and the build keeps to cargo's job count.
    #[cfg(unix)]
    fn open(auth: &str) -> Option<Jobserver> {
        use std::os::unix::fs::OpenOptionsExt;
        let (read_path, write_path) = match auth.strip_prefix("fifo:") {
            Some(path) => (path.to_string(), path.to_string()),
            None => {
                if !cfg!(any(target_os = "linux", target_os = "android")) {
                    return None;
                }
                let (r, w) = auth.split_once(',')?;
                let r: u32 = r.parse().ok()?;
                let w: u32 = w.parse().ok()?;
                (format!("/proc/self/fd/{}", r), format!("/proc/self/fd/{}", w))
            }
        };
        let read = fs::OpenOptions::new().read(true).custom_flags(O_NONBLOCK).open(read_path).ok()?;
        let write = fs::OpenOptions::new().write(true).open(write_path).ok()?;
        Some(Jobserver { read, write })
    }

    #[cfg(not(unix))]
    fn open(_auth: &str) -> Option<Jobserver> {
        None
    }

    /// A token, if one is free now.
    #[cfg(unix)]
    pub fn try_acquire(&self) -> Option<Token> {
        use std::io::{ErrorKind, Read};
        let mut byte = [0u8; 1];
        loop {
            match (&self.read).read(&mut byte) {
                Ok(1) => {
                    // The token goes back through a handle of its own even if this one is gone by then.
                    let write = match self.write.try_clone() {
                        Ok(w) => w,
                        Err(_) => {
                            use std::io::Write;
                            let _ = (&self.write).write_all(&byte);
                            return None;
                        }
                    };
                    return Some(Token { write, byte: byte[0] });
                }
                Err(e) if e.kind() == ErrorKind::Interrupted => {}
                _ => return None,
            }
        }
    }

    #[cfg(not(unix))]
    pub fn try_acquire(&self) -> Option<Token> {
        None
    }
}
