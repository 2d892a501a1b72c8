-- wrk: every request a festgeld PDF of figures of its own, so that none is
-- sent from the server's cache (bench/web_load.sh, bench/web_pdf.sh).
local n = 0
request = function()
  n = n + 1
  return wrk.format(nil, "/festgeld.pdf?kapital=" .. (100000 + n * 7 + math.random(0, 6)) ..
    "&zinssatz=5%2C5&von=05.01.1996&bis=31.12.1997&verzinsung=J")
end
