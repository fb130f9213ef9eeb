-- wrk: posts the window's MnGetQuotes call on every kept-alive connection
-- and prints one line of figures at the end, for bench/gateway-vs-nginx.
local call = io.open(os.getenv("CALL_FILE"), "rb")
wrk.method = "POST"
wrk.body = call:read("*a")
call:close()
wrk.headers["SOAPAction"] = os.getenv("SOAP_ACTION")
wrk.headers["Content-Type"] = "text/xml"

function done(summary, latency, requests)
    local errors = summary.errors
    io.write(string.format(
        "FIGURES answers=%d seconds=%.3f p50_us=%d p99_us=%d non2xx=%d connect=%d read=%d write=%d timeout=%d\n",
        summary.requests, summary.duration / 1e6, latency:percentile(50.0), latency:percentile(99.0),
        errors.status, errors.connect, errors.read, errors.write, errors.timeout))
end
