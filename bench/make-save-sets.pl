#!/usr/bin/perl
# Writes the benchmark's two save sets under ROOT, from fixed seeds, straight on the Linux side:
# creating tens of thousands of files through Wine would cost minutes (its lookups are quadratic
# in a folder's size on first creation).
#   ROOT/<set>/home       the four core files and the albums
#   ROOT/<set>/portraits  pictures "????.qpt"
#   ROOT/<set>/lineage    lineage files "????.qln"
use strict;
use warnings;

my $KiB = 1024;
my @CORE_FILES = ('biome.qvs', 'cradle.qvs', 'The Roster', 'The Barrow');
my @SETS = (
    {name => 'S', seed => 0x5eed0001, pictures => 2000, picture_size => 16 * $KiB,
     lineage => 2000, lineage_size => 4 * $KiB, albums => 10, album_size => 64 * $KiB},
    {name => 'X', seed => 0x5eed0002, pictures => 20000, picture_size => 8 * $KiB,
     lineage => 0, lineage_size => 0, albums => 0, album_size => 0},
);
my $CORE_SIZE = 256 * $KiB;
my $POOL_SLACK = 64 * $KiB;  # files start at different offsets of one random pool
my $BASE36 = join '', '0' .. '9', 'a' .. 'z';

my $root = shift // die "usage: $0 ROOT\n";

# xorshift32: the same bytes on every machine, unlike the language's own generator.
sub generator {
    my $state = shift;
    return sub {
        $state ^= ($state << 13) & 0xffffffff;
        $state ^= $state >> 17;
        $state ^= ($state << 5) & 0xffffffff;
        return $state;
    };
}

sub random_pool {
    my ($next, $size) = @_;
    return pack 'V*', map { $next->() } 1 .. ($size + $POOL_SLACK) / 4;
}

# A digit and three base-36 characters: the host's "????" pattern finds exactly four, and only
# digit-named files belong in a backup. The first is always 0000, a name the benchmark knows.
sub unique_names {
    my ($next, $count, $extension) = @_;
    my %taken = ('0000' => 1);
    my @names = $count ? ("0000.$extension") : ();
    while (@names < $count) {
        my $name = chr(ord('0') + $next->() % 10);
        $name .= substr($BASE36, $next->() % 36, 1) for 1 .. 3;
        push @names, "$name.$extension" unless $taken{$name}++;
    }
    return @names;
}

sub write_file {
    my ($path, $pool, $next, $size) = @_;
    open my $out, '>:raw', $path or die "cannot write $path: $!\n";
    print $out substr($pool, $next->() % $POOL_SLACK, $size) or die "cannot write $path: $!\n";
    close $out or die "cannot write $path: $!\n";
}

sub write_files {
    my ($folder, $pool, $next, $size, @names) = @_;
    mkdir $folder or die "cannot create $folder: $!\n";
    write_file("$folder/$_", $pool, $next, $size) for @names;
}

for my $set (@SETS) {
    my $next = generator($set->{seed});
    my $pool = random_pool($next, $CORE_SIZE);
    my $dir = "$root/$set->{name}";
    mkdir $dir or die "cannot create $dir: $!\n";
    my @albums = map { sprintf 'Album %02d.Keepsakes', $_ } 1 .. $set->{albums};
    write_files("$dir/home", $pool, $next, $CORE_SIZE, @CORE_FILES);
    write_file("$dir/home/$_", $pool, $next, $set->{album_size}) for @albums;
    write_files("$dir/portraits", $pool, $next, $set->{picture_size},
                unique_names($next, $set->{pictures}, 'qpt'));
    write_files("$dir/lineage", $pool, $next, $set->{lineage_size},
                unique_names($next, $set->{lineage}, 'qln'));
}
