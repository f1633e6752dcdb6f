#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# groff 1.22 breaks a line only at a space, and Chinese has none: this puts a break point (\:)
# between two Chinese characters of running text (never before closing punctuation nor after
# opening punctuation), and joins two lines of Chinese text without the space a line end makes.
use strict;
use warnings;
use utf8;
binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';
my $wide = qr/[\p{Han}\x{3000}-\x{303F}\x{FF00}-\x{FF60}]/;
my $closing = qr/[，。、；：！？）」』”’》]/;
my $opening = qr/[（「『“‘《]/;
my @lines = <STDIN>;
my $fill = 1;
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    $fill = 0 if $line =~ /^\.nf\b/;
    $fill = 1 if $line =~ /^\.fi\b/;
    # Requests and comments are left alone; text within them is laid out by its macro.
    if ($fill && $line !~ /^[.']/) {
        $line =~ s/($wide)(?<!$opening)(?=$wide)(?!$closing)/$1\\:/g;
        my $next = $i < $#lines ? $lines[$i + 1] : '';
        if ($line =~ /$wide\n\z/ && $next =~ /^$wide/) {
            my $joint = $line =~ /$opening\n\z/ || $next =~ /^$closing/ ? '' : '\\:';
            $line =~ s/\n\z/$joint\\c\n/;
        }
    }
    print $line;
}
