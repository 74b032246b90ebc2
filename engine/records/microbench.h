// CPU-cycle timings of five basic board operations.
#pragma once

void microbench();
