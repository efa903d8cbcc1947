# A file system over a folder that passes every call through to the folder itself; the test volumes
# (hold-rename, fat-times) each change one thing of it.
import errno
import os

try:
    from fusepy import FUSE, FuseOSError, Operations  # as Debian names the module
except ImportError:
    from fuse import FUSE, FuseOSError, Operations


class Passthrough(Operations):
    use_ns = True  # times as nanoseconds: a copy's time survives exactly

    def __init__(self, root):
        self.root = root  # opened before the mount, so that the folder underneath is reached

    def rel(self, path):
        return path.lstrip('/') or '.'

    def init(self, path):
        print('mounted', flush=True)

    def getattr(self, path, fh=None):
        st = os.stat(self.rel(path), dir_fd=self.root, follow_symlinks=False)
        attrs = {key: getattr(st, key) for key in ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size')}
        attrs.update(st_atime=st.st_atime_ns, st_mtime=st.st_mtime_ns, st_ctime=st.st_ctime_ns)
        return attrs

    def readdir(self, path, fh):
        fd = os.open(self.rel(path), os.O_RDONLY | os.O_DIRECTORY, dir_fd=self.root)
        try:
            return ['.', '..'] + os.listdir(fd)
        finally:
            os.close(fd)

    def access(self, path, mode):
        if not os.access(self.rel(path), mode, dir_fd=self.root):
            raise FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return os.open(self.rel(path), flags, dir_fd=self.root)

    def create(self, path, mode, fi=None):
        return os.open(self.rel(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode, dir_fd=self.root)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
            return
        fd = os.open(self.rel(path), os.O_WRONLY, dir_fd=self.root)
        try:
            os.ftruncate(fd, length)
        finally:
            os.close(fd)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def unlink(self, path):
        os.unlink(self.rel(path), dir_fd=self.root)

    def mkdir(self, path, mode):
        os.mkdir(self.rel(path), mode, dir_fd=self.root)

    def rmdir(self, path):
        os.rmdir(self.rel(path), dir_fd=self.root)

    def chmod(self, path, mode):
        os.chmod(self.rel(path), mode, dir_fd=self.root)

    def chown(self, path, uid, gid):
        os.chown(self.rel(path), uid, gid, dir_fd=self.root, follow_symlinks=False)

    def utimens(self, path, times=None):
        os.utime(self.rel(path), ns=times, dir_fd=self.root)

    def statfs(self, path):
        st = os.statvfs(self.root)
        return {key: getattr(st, key) for key in ('f_bsize', 'f_frsize', 'f_blocks', 'f_bfree', 'f_bavail',
                                                   'f_files', 'f_ffree', 'f_favail', 'f_flag', 'f_namemax')}

    def rename(self, old, new):
        os.rename(self.rel(old), self.rel(new), src_dir_fd=self.root, dst_dir_fd=self.root)


def mount(operations, folder):
    """Serves folder through operations until it is unmounted; nonempty: it may hold files."""
    FUSE(operations, folder, foreground=True, nothreads=False, nonempty=True)
