// Buffer helpers shared by the pipelines: storage buffers, one compute pass per dispatch, and
// the mapped read-back of results.
export function storageBuffer(
  device: GPUDevice,
  bytes: number,
  extraUsage = 0,
): GPUBuffer {
  return device.createBuffer({
    size: Math.max(4, bytes),
    usage: GPUBufferUsage.STORAGE | GPUBufferUsage.COPY_DST | extraUsage,
  });
}

export function readBackBuffer(device: GPUDevice, bytes: number): GPUBuffer {
  return device.createBuffer({
    size: Math.max(4, bytes),
    usage: GPUBufferUsage.MAP_READ | GPUBufferUsage.COPY_DST,
  });
}

export function computePass(
  encoder: GPUCommandEncoder,
  pipeline: GPUComputePipeline,
  bindGroup: GPUBindGroup,
  workgroups: number,
): void {
  const pass = encoder.beginComputePass();
  pass.setPipeline(pipeline);
  pass.setBindGroup(0, bindGroup);
  pass.dispatchWorkgroups(workgroups);
  pass.end();
}

/** Maps the first `bytes` of a read-back buffer and answers a copy of its words. */
export async function readMapped(
  buffer: GPUBuffer,
  bytes: number,
): Promise<Uint32Array> {
  await buffer.mapAsync(GPUMapMode.READ, 0, bytes);
  try {
    return new Uint32Array(buffer.getMappedRange(0, bytes).slice(0));
  } finally {
    buffer.unmap();
  }
}

/** Copies a buffer out and answers whether every byte is zero (the wiping checks). */
export async function isAllZero(
  device: GPUDevice,
  source: GPUBuffer,
): Promise<boolean> {
  const copy = readBackBuffer(device, source.size);
  try {
    const encoder = device.createCommandEncoder();
    encoder.copyBufferToBuffer(source, 0, copy, 0, source.size);
    device.queue.submit([encoder.finish()]);
    return (await readMapped(copy, source.size)).every((w) => w === 0);
  } finally {
    copy.destroy();
  }
}
