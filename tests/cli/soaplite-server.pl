#!/usr/bin/perl
# A quote service written with SOAP::Lite, a toolkit we did not write, so
# that our client is tested against someone else's RPC/encoded output.
# Usage: soaplite-server.pl NAMESPACE   (prints "port N" once it listens)
use strict;
use warnings;
use SOAP::Lite;
use SOAP::Transport::HTTP;

my $namespace = shift @ARGV or die "usage: $0 NAMESPACE\n";
$| = 1;

package MnPrices;

# Fixed prices so that tests can check every decoded field.
my @QUOTES = (
    [ 'EURUSD', 1.0842,  1.0844,  1.0871,  1.0815,  1.0833 ],
    [ 'USDJPY', 151.37,  151.39,  151.9,   150.88,  151.02 ],
    [ 'GBPUSD', 1.2671,  1.2674,  1.2702,  1.2644,  1.2659 ],
    [ 'XAUUSD', 2331.5,  2332.1,  2340.25, 2318,    2325.75 ],
    [ 'EURGBP', 0.8557,  0.8559,  0.857,   0.8541,  0.8552 ],
);

sub MnGetQuotes {
    my ($class, $classId) = @_;
    my @items = map {
        my ($id, $bid, $ask, $high, $low, $close) = @$_;
        SOAP::Data->name('mnQuote')->type("ns:mnQuote")->value(
            \SOAP::Data->value(
                SOAP::Data->name('MnInstrumentid')->type('string')->value($id),
                SOAP::Data->name('MnBid')->type('double')->value($bid),
                SOAP::Data->name('MnAsk')->type('double')->value($ask),
                SOAP::Data->name('MnHigh')->type('double')->value($high),
                SOAP::Data->name('MnLow')->type('double')->value($low),
                SOAP::Data->name('MnClose')->type('double')->value($close),
            ));
    } ($classId == 1 ? @QUOTES : ());
    return SOAP::Data->name('MnGetQuotesResult')->value(\@items);
}

package main;

my $daemon = SOAP::Transport::HTTP::Daemon->new(LocalAddr => '127.0.0.1', LocalPort => 0,
                                                 ReuseAddr => 1)
    ->dispatch_with({ $namespace => 'MnPrices' })
    ->dispatch_to('MnPrices');
$daemon->serializer->register_ns($namespace, 'ns');
my ($port) = $daemon->url =~ m{:(\d+)/};
print "port $port\n";
$daemon->handle;
